// Turns the ASCII-art font files of this folder into the C++ tables of
// lib/font_tables.h. Run by the build:
//
//   font_compiler OUTPUT.cpp FONT.txt...
//
// A font file reads:
//
//   ; a comment line (blank lines are skipped as well)
//   font Font6x8 6 8            table name, cell width, cell height
//   glyph 65 capital A          the code (32..255) and a free name
//   .###..                      one line per row, '#' ink, '.' background
//   ...
//
// Every code from 32 to 255 appears exactly once, each with as many rows as
// the cell is high and as many columns as it is wide. Anything else stops
// the build with "file:line: message"; no output is written then.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int FirstCode = 32;
constexpr int LastCode = 255;
constexpr std::uint8_t Ink = 255;
constexpr std::uint8_t Background = 0;

struct Glyph {
  int Line = 0;  // where its header stands, for messages
  std::vector<std::string> Rows;
};

struct Font {
  std::string Table;
  int Width = 0;
  int Height = 0;
  std::vector<std::optional<Glyph>> Glyphs = std::vector<std::optional<Glyph>>(LastCode + 1);
};

struct ArtError {
  std::string Message;
};

std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
  return text;
}

bool StartsWith(const std::string& text, const std::string& word) { return text.rfind(word, 0) == 0; }

// Parses a decimal number that fills the whole word.
std::optional<int> Number(const std::string& word) {
  if (word.empty() || word.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

class FontReader {
 public:
  explicit FontReader(std::string path) : path_(std::move(path)) {}

  Font Read() {
    std::ifstream in(path_);
    if (!in) Fail(0, "cannot open the font file");
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
      ++lineNumber;
      line = TrimRight(line);
      if (line.empty() || line[0] == ';') continue;
      if (StartsWith(line, "font ")) {
        ReadFontLine(line, lineNumber);
      } else if (StartsWith(line, "glyph ") || line == "glyph") {
        StartGlyph(line, lineNumber);
      } else {
        AddRow(line, lineNumber);
      }
    }
    FinishGlyph();
    if (font_.Width == 0) Fail(lineNumber, "no 'font NAME WIDTH HEIGHT' line");
    for (int code = FirstCode; code <= LastCode; ++code) {
      if (!font_.Glyphs[code]) Fail(lineNumber, "glyph " + std::to_string(code) + " is missing");
    }
    return font_;
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw ArtError{path_ + ":" + std::to_string(line) + ": " + message};
  }

  void ReadFontLine(const std::string& line, int lineNumber) {
    if (font_.Width != 0) Fail(lineNumber, "a second 'font' line");
    std::istringstream words(line.substr(5));
    std::string table, width, height, extra;
    words >> table >> width >> height >> extra;
    const auto w = Number(width);
    const auto h = Number(height);
    if (table.empty() || !w || !h || !extra.empty() || *w < 1 || *w > 64 || *h < 1 || *h > 64) {
      Fail(lineNumber, "expected 'font NAME WIDTH HEIGHT'");
    }
    font_.Table = table;
    font_.Width = *w;
    font_.Height = *h;
  }

  void StartGlyph(const std::string& line, int lineNumber) {
    FinishGlyph();
    if (font_.Width == 0) Fail(lineNumber, "a glyph before the 'font' line");
    std::istringstream words(line.substr(5));
    std::string codeWord;
    words >> codeWord;
    const auto code = Number(codeWord);
    if (!code) Fail(lineNumber, "expected 'glyph CODE NAME'");
    if (*code < FirstCode || *code > LastCode) {
      Fail(lineNumber, "glyph code " + std::to_string(*code) + " is outside 32..255");
    }
    if (font_.Glyphs[*code]) {
      Fail(lineNumber, "glyph " + std::to_string(*code) + " appears twice (first on line " +
                           std::to_string(font_.Glyphs[*code]->Line) + ")");
    }
    current_ = *code;
    font_.Glyphs[*code] = Glyph{lineNumber, {}};
  }

  void AddRow(const std::string& line, int lineNumber) {
    if (current_ == 0) Fail(lineNumber, "a row outside any glyph");
    Glyph& glyph = *font_.Glyphs[current_];
    const std::string which = "row " + std::to_string(glyph.Rows.size() + 1) + " of glyph " + std::to_string(current_);
    if (static_cast<int>(glyph.Rows.size()) == font_.Height) {
      Fail(lineNumber,
           "glyph " + std::to_string(current_) + " has more than " + std::to_string(font_.Height) + " rows");
    }
    for (char c : line) {
      if (c != '#' && c != '.') Fail(lineNumber, which + " holds '" + std::string(1, c) + "'; only '#' and '.' draw");
    }
    if (static_cast<int>(line.size()) != font_.Width) {
      Fail(lineNumber,
           which + " is " + std::to_string(line.size()) + " columns wide, not " + std::to_string(font_.Width));
    }
    glyph.Rows.push_back(line);
  }

  void FinishGlyph() {
    if (current_ == 0) return;
    const Glyph& glyph = *font_.Glyphs[current_];
    if (static_cast<int>(glyph.Rows.size()) != font_.Height) {
      Fail(glyph.Line, "glyph " + std::to_string(current_) + " has " + std::to_string(glyph.Rows.size()) +
                           " rows, not " + std::to_string(font_.Height));
    }
    current_ = 0;
  }

  std::string path_;
  Font font_;
  int current_ = 0;  // code of the glyph whose rows come next; 0 before the first
};

// One table: a row of the art per source line, so the output stays readable.
void WriteTable(std::ostream& out, const Font& font) {
  const int glyphBytes = font.Width * font.Height;
  out << "\nconst std::array<std::uint8_t, FontGlyphs * " << glyphBytes << "> " << font.Table << " = {\n";
  for (int code = FirstCode; code <= LastCode; ++code) {
    out << "    // " << code << "\n";
    for (const std::string& row : font.Glyphs[code]->Rows) {
      out << "   ";
      for (char c : row) out << ' ' << static_cast<int>(c == '#' ? Ink : Background) << ',';
      out << "\n";
    }
  }
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: font_compiler OUTPUT.cpp FONT.txt...\n";
    return 2;
  }
  const std::string outputPath = argv[1];
  std::ostringstream out;
  out << "// Made by font_compiler from the art in lib/fonts/; edit the art, not this file.\n"
      << "#include \"lib/font_tables.h\"\n";
  try {
    for (int i = 2; i < argc; ++i) WriteTable(out, FontReader(argv[i]).Read());
  } catch (const ArtError& error) {
    std::cerr << error.Message << "\n";
    std::remove(outputPath.c_str());
    return 1;
  }
  std::ofstream file(outputPath, std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::cerr << outputPath << ": cannot write the tables\n";
    return 1;
  }
  return 0;
}
