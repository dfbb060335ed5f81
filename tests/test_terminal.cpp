/*
 * Interprets a byte stream the way a terminal would and keeps the outcome for tests to query. Feed
 * runs a state machine over the bytes: text goes to Put, a finished control sequence to
 * ControlSequence, a finished string to Sixel or Graphics. They share the cursor, the colours and
 * the count of input not understood. Payloads of the graphics protocol are collected until their
 * last piece, then FinishGraphics decodes them with FromBase64 and DecodePalettePng and updates
 * the images by id. The functions at the end make random screens and compare braille cells with
 * them.
 */
#include "tests/test_terminal.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "platform/braille_painter.h"

namespace {

// Empty text gives no numbers, but an empty field counts as 0: ";5" gives 0 and 5. ControlSequence
// relies on this to put defaults in place of missing fields.
std::vector<int> Numbers(std::string_view text, char separator = ';') {
  std::vector<int> numbers;
  if (text.empty()) return numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    const std::string part(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    numbers.push_back(part.empty() ? 0 : std::atoi(part.c_str()));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return numbers;
}

// Collects six bits a character and emits a byte as soon as eight are there: "TW" is 19 and 22,
// together 1238, and its upper eight of twelve bits are 77, "M". Characters outside the alphabet,
// the "=" padding among them, are skipped, and leftover bits are dropped.
std::string FromBase64(std::string_view text) {
  std::string bytes;
  std::uint32_t group = 0;
  int bits = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z')
      value = c - 'A';
    else if (c >= 'a' && c <= 'z')
      value = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      value = c - '0' + 52;
    else if (c == '+')
      value = 62;
    else if (c == '/')
      value = 63;
    else
      continue;
    group = group << 6 | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((group >> bits) & 0xFF);
    }
  }
  return bytes;
}

// The caller must make sure that four bytes follow the offset. Each goes through unsigned char, as
// a plain char may be negative and would spill its sign into the higher bytes.
std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(
      static_cast<unsigned char>(bytes[at]) << 24 | static_cast<unsigned char>(bytes[at + 1]) << 16 |
      static_cast<unsigned char>(bytes[at + 2]) << 8 | static_cast<unsigned char>(bytes[at + 3]));
}

// Picks the neighbour (left, above, above left) closest to a + b - c; on a tie the left one wins,
// then the one above. For 10, 20, 15 the estimate is 15, so c is returned.
int Paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

// Walks the chunks to gather palette and packed data, inflates the data in one go, then undoes the
// line filters and looks up each pixel. The outputs may already be changed when it returns false.
bool DecodePalettePng(std::string_view png, int& width, int& height, std::vector<std::uint32_t>& rgb) {
  if (png.size() < 8 || png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return false;
  int depth = 0;
  std::vector<std::uint32_t> palette;
  std::string packed;
  // A chunk takes 12 bytes besides its data: length, type and, after the data, the checksum.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    const std::string_view type = png.substr(at + 4, 4);
    if (at + 12 + length > png.size()) return false;
    const std::string_view data = png.substr(at + 8, length);
    // The checksum covers the type and the data but not the length field, hence the offset and the
    // length of 4 more.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    if (crc != BigEndian(png, at + 8 + length)) return false;
    if (type == "IHDR") {
      width = static_cast<int>(BigEndian(data, 0));
      height = static_cast<int>(BigEndian(data, 4));
      depth = data[8];
      // Colour type 3 means palette indices.
      if (data[9] != 3) return false;
    } else if (type == "PLTE") {
      for (std::size_t i = 0; i + 2 < data.size(); i += 3) {
        palette.push_back(static_cast<std::uint32_t>(static_cast<unsigned char>(data[i]) << 16 |
                                                     static_cast<unsigned char>(data[i + 1]) << 8 |
                                                     static_cast<unsigned char>(data[i + 2])));
      }
    } else if (type == "IDAT") {
      // The IDAT chunks are pieces of a single zlib stream, so they are joined before inflating.
      packed.append(data);
    }
    at += 12 + length;
  }
  if (depth == 0 || width <= 0 || height <= 0) return false;
  // Rounds up to whole bytes: 5 pixels of 4 bits are 20 bits and take 3 bytes.
  const std::size_t lineBytes = (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
  // Each line is preceded by one byte that names its filter.
  std::vector<std::uint8_t> lines((lineBytes + 1) * static_cast<std::size_t>(height));
  uLongf size = static_cast<uLongf>(lines.size());
  // A stream that inflates to fewer bytes than the header promises is refused as well, so the
  // loops below find every line complete.
  if (uncompress(lines.data(), &size, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != lines.size()) {
    return false;
  }
  // The filters treat the line above the first one as zeros.
  std::vector<std::uint8_t> previous(lineBytes, 0), line(lineBytes);
  rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = &lines[static_cast<std::size_t>(y) * (lineBytes + 1)];
    for (std::size_t i = 0; i < lineBytes; ++i) {
      // The left neighbour is one byte back, even when a byte holds several pixels.
      const int a = i > 0 ? line[i - 1] : 0, b = previous[i], c = i > 0 ? previous[i - 1] : 0;
      // Indexed by the filter type: none, left, above, average, Paeth.
      const int predictors[5] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
      if (in[0] > 4) return false;
      // The sum wraps at 256, as the filters require. The result is stored at once because the
      // next byte uses it as its left neighbour.
      line[i] = static_cast<std::uint8_t>(in[1 + i] + predictors[in[0]]);
    }
    for (int x = 0; x < width; ++x) {
      // The leftmost pixel sits in the highest bits: at 4 bits, pixel 0 is shifted by 4 and pixel
      // 1 by 0.
      const int perByte = 8 / depth, shift = 8 - depth * (x % perByte + 1);
      const std::size_t index = (line[static_cast<std::size_t>(x / perByte)] >> shift) & ((1 << depth) - 1);
      if (index >= palette.size()) return false;
      rgb[static_cast<std::size_t>(y * width + x)] = palette[index];
    }
    previous = line;
  }
  return true;
}

TestTerminal::TestTerminal(int columns, int rows, int cellWidth, int cellHeight)
    : columns_(columns), rows_(rows), cellWidth_(cellWidth), cellHeight_(cellHeight),
      canvasWidth_(columns * cellWidth) {
  Clear();
}

// Cells take the current paper colour. The canvas gets a value with its top byte set, which tells
// untouched pixels from drawn black. Cursor and stored graphics images stay as they are.
void TestTerminal::Clear() {
  cells_.assign(static_cast<std::size_t>(columns_ * rows_), Cell{U' ', 0, paper_});
  canvas_.assign(static_cast<std::size_t>(canvasWidth_ * rows_ * cellHeight_), 0xFF000000);  // never drawn
}

// The pointer leads into the map: it holds until the image is deleted, and later edits show
// through it.
const TestTerminal::Image* TestTerminal::GraphicsImage(int id) const {
  const auto found = images_.find(id);
  return found == images_.end() ? nullptr : &found->second;
}

// The cursor advances even outside the grid and never wraps, so each glyph of an overlong line is
// counted.
void TestTerminal::Put(char32_t glyph) {
  if (row_ < rows_ && column_ < columns_)
    cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = {glyph, ink_, paper_};
  else
    ++notUnderstood_;  // written outside the terminal
  ++column_;
}

// All parser state lives in members, so a sequence or a UTF-8 character may be split between
// calls.
void TestTerminal::Feed(std::string_view bytes) {
  for (char byte : bytes) {
    const unsigned char c = static_cast<unsigned char>(byte);
    switch (state_) {
      case State::Text:
        if (c == 0x1b) {
          state_ = State::Escape;
        } else if (utf8Left_ > 0 && (c & 0xC0) == 0x80) {
          // Each continuation byte adds six bits: E2 A0 80 goes from 2 to 0xA0 to 0x2800, the
          // empty braille pattern.
          utf8_ = utf8_ << 6 | (c & 0x3F);
          if (--utf8Left_ == 0) Put(utf8_);
        } else if (c >= 0xE0) {
          utf8_ = c & 0x0F;
          utf8Left_ = 2;
        } else if (c >= 0xC0) {
          utf8_ = c & 0x1F;
          utf8Left_ = 1;
        } else if (c >= 0x20 && c < 0x80) {
          Put(c);
        } else {
          // Control bytes such as a line feed and stray continuation bytes end up here.
          ++notUnderstood_;
        }
        break;
      case State::Escape:
        sequence_.clear();
        if (c == '[')
          state_ = State::Csi;
        else if (c == 'P')
          state_ = stringKind_ = State::Dcs;
        else if (c == '_')
          state_ = stringKind_ = State::Apc;
        else {
          ++notUnderstood_;
          state_ = State::Text;
        }
        break;
      case State::Csi:
        // A byte in this range ends the sequence and names the command; those before it are its
        // parameters.
        if (c >= 0x40 && c <= 0x7E) {
          ControlSequence(sequence_, static_cast<char>(c));
          state_ = State::Text;
        } else {
          sequence_ += static_cast<char>(c);
        }
        break;
      case State::Dcs:
      case State::Apc:
        if (c == 0x1b)
          state_ = State::StringEscape;
        else
          sequence_ += static_cast<char>(c);
        break;
      case State::StringEscape:
        // A string ends with ESC and a backslash. Another byte after ESC is counted, yet the
        // string is still handled, by the kind remembered when it began.
        if (c != '\\') ++notUnderstood_;
        if (stringKind_ == State::Dcs)
          Sixel(sequence_);
        else
          Graphics(sequence_);
        state_ = State::Text;
        break;
    }
  }
}

// Positions arrive counted from 1 and are kept from 0, with missing or zero fields read as 1:
// "3;5" and H give row 2, column 4.
void TestTerminal::ControlSequence(std::string_view parameters, char final) {
  const std::vector<int> numbers = Numbers(parameters.starts_with('?') ? parameters.substr(1) : parameters);
  if (final == 'H') {
    row_ = (numbers.size() > 0 && numbers[0] > 0 ? numbers[0] : 1) - 1;
    column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
  } else if (final == 'J' && numbers.size() == 1 && numbers[0] == 2) {
    Clear();
  } else if (final == 'm') {
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (numbers[i] == 0) {
        ink_ = 0xFFFFFF;
        paper_ = 0;
      } else if ((numbers[i] == 38 || numbers[i] == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
        const std::uint32_t rgb =
            static_cast<std::uint32_t>(numbers[i + 2] << 16 | numbers[i + 3] << 8 | numbers[i + 4]);
        (numbers[i] == 38 ? ink_ : paper_) = rgb;
        // Steps over the colour's remaining numbers: 38;2;255;128;0 sets the ink to 0xFF8000 and
        // takes five entries, the fifth by the loop itself.
        i += 4;
      } else {
        ++notUnderstood_;
      }
    }
    // Without parameters the sequence is a reset, just as with 0.
    if (numbers.empty()) ink_ = 0xFFFFFF, paper_ = 0;
  } else if (parameters.starts_with('?') && (final == 'h' || final == 'l')) {
    // modes: the alternate screen, the cursor; nothing to keep
  } else {
    ++notUnderstood_;
  }
}

// Draws a sixel image at the top-left pixel of the cursor's cell.
void TestTerminal::Sixel(std::string_view body) {
  // What precedes the "q" are parameters, which are not looked at.
  const std::size_t q = body.find('q');
  if (q == std::string_view::npos) {
    ++notUnderstood_;
    return;
  }
  ++sixelImages_;
  const int left = column_ * cellWidth_, top = row_ * cellHeight_;
  // Registers start empty for each image, so selecting a colour the image has not defined itself
  // is counted.
  std::map<int, std::uint32_t> registers;
  std::uint32_t colour = 0;
  int x = 0, band = 0;
  std::size_t at = q + 1;
  auto number = [&] {
    int value = 0;
    while (at < body.size() && body[at] >= '0' && body[at] <= '9') value = value * 10 + (body[at++] - '0');
    return value;
  };
  // Yields at least one value, as number gives 0 where no digit stands.
  auto numbers = [&] {
    std::vector<int> values{number()};
    while (at < body.size() && body[at] == ';') {
      ++at;
      values.push_back(number());
    }
    return values;
  };
  // The character less "?" holds six pixels, the lowest bit on top: "@" sets just the top one, "~"
  // all six. Clear bits leave the canvas alone, so "?" merely moves one column on.
  auto draw = [&](char sixel, int count) {
    const int bits = sixel - '?';
    for (int i = 0; i < count; ++i, ++x) {
      for (int bit = 0; bit < 6; ++bit) {
        const int px = left + x, py = top + band * 6 + bit;
        if ((bits >> bit & 1) == 0) continue;
        if (px >= canvasWidth_ || py >= rows_ * cellHeight_) {
          ++notUnderstood_;  // drawn off the terminal
          continue;
        }
        canvas_[static_cast<std::size_t>(py * canvasWidth_ + px)] = colour;
      }
    }
  };
  while (at < body.size()) {
    const char c = body[at];
    if (c == '"') {
      ++at;
      numbers();
    } else if (c == '#') {
      ++at;
      const std::vector<int> values = numbers();
      if (values.size() == 5 && values[1] == 2) {
        // Defining a colour does not select it. The percents are packed unscaled: 100, 0, 50
        // becomes 0x640032.
        registers[values[0]] = static_cast<std::uint32_t>(values[2] << 16 | values[3] << 8 | values[4]);
      } else if (values.size() == 1 && registers.count(values[0]) != 0) {
        colour = registers[values[0]];
      } else {
        ++notUnderstood_;
      }
    } else if (c == '!') {
      ++at;
      const int count = number();
      // A repeat count draws the character after it that many times: "!12~" fills 12 columns.
      if (at < body.size()) draw(body[at++], count);
    } else if (c == '$') {
      ++at;
      // Back to the left edge of the same band, so another colour can be laid over it.
      x = 0;
    } else if (c == '-') {
      ++at;
      x = 0;
      ++band;
    } else if (c >= '?' && c <= '~') {
      ++at;
      draw(c, 1);
    } else {
      ++at;
      ++notUnderstood_;
    }
  }
}

// An image may come in several commands, with m=1 on each but the last. The keys of the first
// count, the payloads are joined, and the last one triggers FinishGraphics.
void TestTerminal::Graphics(std::string_view body) {
  ++graphicsCommands_;
  if (!body.starts_with('G')) {
    ++notUnderstood_;
    return;
  }
  const std::size_t semicolon = body.find(';');
  const std::string_view keys =
      body.substr(1, semicolon == std::string_view::npos ? std::string_view::npos : semicolon - 1);
  const std::string_view payload =
      semicolon == std::string_view::npos ? std::string_view{} : body.substr(semicolon + 1);
  bool more = false;
  std::string otherKeys;
  for (std::size_t start = 0; start <= keys.size();) {
    const std::size_t end = std::min(keys.find(',', start), keys.size());
    const std::string_view key = keys.substr(start, end - start);
    if (key == "m=1")
      more = true;
    else if (key != "m=0" && !key.empty())
      otherKeys += std::string(key) + ",";
    start = end + 1;
  }
  // Non-empty keys mark a transfer under way. The lone comma stands for a first command without
  // keys, so that keys of later ones are not taken for its own.
  if (graphicsKeys_.empty()) graphicsKeys_ = otherKeys.empty() ? "," : otherKeys;
  graphicsPayload_ += payload;
  if (!more) FinishGraphics();
}

void TestTerminal::FinishGraphics() {
  std::map<std::string, std::string> key;
  // Every stored key ends with a comma, so the search always finds one.
  for (std::size_t start = 0; start < graphicsKeys_.size();) {
    const std::size_t end = graphicsKeys_.find(',', start);
    const std::string pair = graphicsKeys_.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    if (equals != std::string::npos) key[pair.substr(0, equals)] = pair.substr(equals + 1);
    start = end + 1;
  }
  const std::string payload = FromBase64(graphicsPayload_);
  // Cleared ahead of the early returns below, or a refused command would leak into the next.
  graphicsKeys_.clear();
  graphicsPayload_.clear();
  const int id = key.count("i") ? std::atoi(key["i"].c_str()) : 0;
  const std::string action = key.count("a") ? key["a"] : "t";
  if (action == "d") {
    if (key["d"] == "I" || key["d"] == "i")
      images_.erase(id);
    else
      ++notUnderstood_;
    return;
  }
  if (action == "p") {  // placed again at the cursor
    const auto found = images_.find(id);
    // A missing key reads as an empty string and so fails these comparisons.
    if (found == images_.end() || key["C"] != "1" || key["q"] != "2") {
      ++notUnderstood_;
      return;
    }
    found->second.Row = row_;
    found->second.Column = column_;
    ++placements_;
    return;
  }
  if ((action != "T" && action != "f") || key["f"] != "100" || key["q"] != "2") {
    ++notUnderstood_;
    return;
  }
  Image picture;
  if (!DecodePalettePng(payload, picture.Width, picture.Height, picture.Rgb)) {
    ++notUnderstood_;
    return;
  }
  if (action == "T") {
    picture.Row = row_;
    picture.Column = column_;
    if (key["C"] != "1") ++notUnderstood_;  // the cursor would move
    images_[id] = std::move(picture);
    return;
  }
  const auto found = images_.find(id);
  const int x = std::atoi(key["x"].c_str()), y = std::atoi(key["y"].c_str());
  // An edit must name frame 1, overwrite instead of blend, and end within the image's right and
  // bottom edges.
  if (found == images_.end() || key["r"] != "1" || key["X"] != "1" || x + picture.Width > found->second.Width ||
      y + picture.Height > found->second.Height) {
    ++notUnderstood_;
    return;
  }
  for (int row = 0; row < picture.Height; ++row) {
    std::copy_n(&picture.Rgb[static_cast<std::size_t>(row * picture.Width)], picture.Width,
                &found->second.Rgb[static_cast<std::size_t>((y + row) * found->second.Width + x)]);
  }
}

// The same seed gives the same screen on every platform, as the generator's sequence is
// standardised. Block and levels must not be 0.
std::vector<std::uint8_t> RandomScreen(unsigned seed, int block, std::uint8_t levels) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> blocks(ScreenBytes);
  for (auto& value : blocks) value = static_cast<std::uint8_t>(random() % levels);
  std::vector<std::uint8_t> screen(ScreenBytes);
  for (int y = 0; y < ScreenHeight; ++y) {
    for (int x = 0; x < ScreenWidth; ++x) {
      // With blocks of 4, the pixel at x 5, y 9 takes the value at column 1, row 2.
      const std::uint8_t value = blocks[static_cast<std::size_t>(y / block * ScreenWidth + x / block)];
      screen[static_cast<std::size_t>(y * ScreenWidth + x)] = levels == 2 ? (value ? 255 : 0) : value;
    }
  }
  return screen;
}

std::uint32_t BrailleDotColour(const TestTerminal::Cell& cell, int column, int row) {
  // The space is tested first: less 0x2800 it would wrap around to a number with stray dot bits.
  const bool inked = cell.Glyph != U' ' && ((cell.Glyph - 0x2800) & BrailleDotBit(column, row)) != 0;
  return inked ? cell.Ink : cell.Paper;
}

int WrongBrailleDots(const TestTerminal& terminal, int columns, int rows, const std::vector<std::uint8_t>& screen,
                     const std::array<std::uint32_t, 256>& colours) {
  const BrailleLayout layout = FitBraille(columns, rows);
  const int n = layout.Fraction;
  int wrong = 0;
  for (int y = 0; y < ScreenHeight; y += n) {
    for (int x = 0; x < ScreenWidth; x += n) {
      // A cell is 2 dots wide and 4 high. At fraction 2, pixel x 10, y 12 is dot 5, 6: cell column
      // 2, row 1 of the picture, and in it dot column 1, row 2.
      const int dotX = x / n, dotY = y / n;
      const TestTerminal::Cell& cell = terminal.At(layout.Top + dotY / 4, layout.Left + dotX / 2);
      if (BrailleDotColour(cell, dotX % 2, dotY % 4) != colours[screen[static_cast<std::size_t>(y * ScreenWidth + x)]])
        ++wrong;
    }
  }
  return wrong;
}
