/*
 * Builds the HTML text of a page around one chunk-movie element. SelfContainedPage and SitePage
 * differ only in how they supply the script, movie and sound, as inline text and base64 data URLs
 * or as links to files, and both leave the markup to Page. Page escapes the title itself but
 * inserts the script, source and sound as they come, so its callers must pass text that is ready
 * for HTML.
 */
#include "chunkmovie/export/web_page.h"

#include <algorithm>

#include "chunkmovie/export/player_script.h"
#include "platform/base64.h"

namespace {

// The result holds only letters, digits, "+", "/" and "=", so it can stand in a quoted attribute
// without escaping.
std::string Base64(std::string_view bytes) {
  std::string text;
  AppendBase64(text, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  return text;
}

// Text for an attribute value or an element's content.
std::string Escaped(std::string_view text) {
  std::string out;
  // Each character is looked at once, so the "&" of an entity just written is not escaped again:
  // "a<b&c" becomes "a&lt;b&amp;c". Single quotes pass through, so attributes must be in double
  // quotes.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The centred player on a black page, as large as the window lets it be up to 960x720.
constexpr std::string_view PageStyle =
    "html,body{margin:0;height:100%;background:#000}"
    "body{display:flex;align-items:center;justify-content:center}"
    "chunk-movie{width:min(960px,100vw,133.333vh)}";

std::string Page(std::string_view title, std::string_view script, std::string_view source, std::string_view sound,
                 const PageMovie& movie, const PageSettings& settings) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<title>" + Escaped(title) + "</title>\n<style>" + std::string(PageStyle) + "</style>\n";
  page += std::string(script) + "\n</head>\n<body>\n<chunk-movie";
  // Left out when empty, as it is for a CMV.
  if (!movie.Size.empty()) page += " size=\"" + movie.Size + "\"";
  page += " delay=\"" + std::to_string(settings.Timing.FrameDelay) + "\"";
  page += " repeat-delay=\"" + std::to_string(settings.Timing.RepeatDelay) + "\"";
  page += settings.PixelChunks ? " type=\"pixel\"" : " type=\"dither\"";
  if (settings.FastOutput) page += " fast";
  // Endless play is the bare attribute; 3 passes give loop="3".
  page += settings.Passes == 0 ? std::string(" loop") : " loop=\"" + std::to_string(settings.Passes) + "\"";
  page += " autoplay controls";
  // Without sound the attribute is missing altogether, not empty.
  if (!sound.empty()) page += "\n sound=\"" + std::string(sound) + "\"";
  page += "\n src=\"" + std::string(source) + "\"></chunk-movie>\n</body>\n</html>\n";
  return page;
}

}  // namespace

std::string SelfContainedPage(std::string_view title, const PageMovie& movie, const PageSettings& settings) {
  // The player never holds "</script" (its build makes sure), so it sits in the page as it is.
  const std::string script = "<script>\n" + std::string(PlayerScript) + "</script>";
  // The type matches the WebM that PageMovie's sound is expected to hold.
  const std::string sound = movie.Sound.empty() ? "" : "data:audio/webm;base64," + Base64(movie.Sound);
  return Page(title, script, "data:application/octet-stream;base64," + Base64(movie.Bytes), sound, movie, settings);
}

std::string SitePage(std::string_view title, std::string_view assetsUrl, std::string_view movieFile,
                     std::string_view soundFile, const PageMovie& movie, const PageSettings& settings) {
  // Escaping works character by character, so joining escaped pieces gives the same text as
  // escaping the joined address. Of the movie only Size is read here; its bytes and sound come
  // from the files named.
  const std::string folder = Escaped(assetsUrl);
  // Tested on the file name alone, so a movie without sound does not end up with the bare folder
  // as its address.
  const std::string sound = soundFile.empty() ? "" : folder + Escaped(soundFile);
  return Page(title, "<script src=\"" + folder + "chunk-movie.js\"></script>", folder + Escaped(movieFile), sound,
              movie, settings);
}

bool IsPageName(std::string_view name) {
  for (std::string_view end : {std::string_view(".html"), std::string_view(".htm")}) {
    // The name must be longer than the ending, so ".html" alone is not a page name.
    if (name.size() <= end.size()) continue;
    const std::string_view tail = name.substr(name.size() - end.size());
    // Only the name's letters are lowered, since the endings already are lower case, and only A to
    // Z, whatever the locale. "Movie.HTM" fails against ".html", because its last five characters
    // are "e.HTM", and then matches ".htm".
    if (std::equal(tail.begin(), tail.end(), end.begin(),
                   [](char n, char e) { return (n >= 'A' && n <= 'Z' ? static_cast<char>(n - 'A' + 'a') : n) == e; })) {
      return true;
    }
  }
  return false;
}
