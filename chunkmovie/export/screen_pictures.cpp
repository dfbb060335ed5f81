#include "chunkmovie/export/screen_pictures.h"

#include <cstdio>

#include "chunkmovie/command_line/pending_output.h"

namespace {

// Where the first number field starts and ends (past its 'd'), when there is one.
std::optional<std::pair<std::size_t, std::size_t>> NumberField(std::string_view name) {
  for (std::size_t at = name.find('%'); at != std::string_view::npos; at = name.find('%', at + 1)) {
    std::size_t end = at + 1;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end < name.size() && name[end] == 'd') return std::pair{at, end + 1};
  }
  return std::nullopt;
}

}  // namespace

bool NamesNumberedPictures(std::string_view name) { return NumberField(name).has_value(); }

std::string NumberedPictureName(std::string_view pattern, std::uint64_t number) {
  const auto field = NumberField(pattern);
  if (!field) return std::string(pattern);
  // The width after %0 (or %), as printf takes it; a field wider than a name can hold is cut to 20 digits.
  int width = 0;
  for (std::size_t i = field->first + 1; i + 1 < field->second; ++i)
    width = std::min(width * 10 + (pattern[i] - '0'), 20);
  char digits[32];
  std::snprintf(digits, sizeof digits, "%0*llu", width, static_cast<unsigned long long>(number));
  return std::string(pattern.substr(0, field->first)) + digits + std::string(pattern.substr(field->second));
}

void WriteScreenPicture(const std::string& name, const std::uint8_t* screen, const EncoderSettings& settings) {
  PendingOutput pending(name);
  ScreenEncoder encoder(pending.TemporaryName(), name, OutputKind::Still, settings);
  encoder.Add(screen, 0, 1);
  encoder.Finish();
  pending.Commit();
}
