#include "platform/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/terminal_guard.h"

namespace {

constexpr char EnterScreenSequence[] = "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J";
constexpr char UpperHalfBlock[] = "\u2580";

// A terminal cell is about twice as high as wide, so a half block is square.
// The picture keeps 4:3: Width cells across, Height = Width * 3/8 cells down.
constexpr int MaxPictureWidth = 2 * ScreenWidth;

void AppendNumber(std::string& out, int value) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void AppendRgb(std::string& out, std::uint32_t rgb) {
  AppendNumber(out, static_cast<int>(rgb >> 16));
  out += ';';
  AppendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  AppendNumber(out, static_cast<int>(rgb & 0xFF));
}

std::uint8_t Expand6To8(std::uint8_t value) { return static_cast<std::uint8_t>((value << 2) | (value >> 4)); }

// Cut points of `count` samples over `length` pixels; each sample at least one pixel wide.
std::vector<int> SampleEdges(int count, int length) {
  std::vector<int> edges(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) edges[static_cast<std::size_t>(i)] = static_cast<int>(std::int64_t{i} * length / count);
  return edges;
}

}  // namespace

TerminalLayout FitPicture(int columns, int rows) {
  TerminalLayout layout;
  layout.Columns = std::max(columns, 1);
  layout.Rows = std::max(rows, 1);
  layout.Width = std::min({layout.Columns, layout.Rows * 8 / 3, MaxPictureWidth});
  layout.Width = std::max(layout.Width, 1);
  layout.Height = std::clamp((layout.Width * 3 + 4) / 8, 1, layout.Rows);
  layout.Left = (layout.Columns - layout.Width) / 2;
  layout.Top = (layout.Rows - layout.Height) / 2;
  return layout;
}

TerminalBackend::TerminalBackend(int inputFd, int outputFd) : input_(inputFd), output_(outputFd) {}

TerminalLayout TerminalBackend::CurrentLayout() const {
  winsize size{};
  if (::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return FitPicture(size.ws_col, size.ws_row);
  }
  if (::ioctl(input_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    return FitPicture(size.ws_col, size.ws_row);
  }
  return FitPicture(80, 24);
}

void TerminalBackend::EnterGraphics() {
  inputIsTerminal_ = ::tcgetattr(input_, &saved_) == 0;
  ArmTerminalGuard(input_, inputIsTerminal_ ? &saved_ : nullptr, output_);
  if (inputIsTerminal_) {
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);  // ISIG stays: Ctrl-C breaks
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(input_, TCSANOW, &raw);
  }
  inGraphics_ = true;
  layout_ = {};  // the first picture lays itself out and draws every cell
  Write(EnterScreenSequence);
}

void TerminalBackend::LeaveGraphics() {
  if (!inGraphics_) return;
  inGraphics_ = false;
  Write(LeaveScreenSequence);
  if (inputIsTerminal_) ::tcsetattr(input_, TCSADRAIN, &saved_);
  DisarmTerminalGuard();
}

bool TerminalBackend::NeedsRedraw() { return inGraphics_ && CurrentLayout() != layout_; }

void TerminalBackend::Present(const std::uint8_t* videoMemory, const Dac& dac) {
  out_.clear();
  const TerminalLayout layout = CurrentLayout();
  if (layout != layout_) {
    layout_ = layout;
    const std::size_t cellCount = static_cast<std::size_t>(layout.Width) * static_cast<std::size_t>(layout.Height);
    shownCells_.assign(cellCount, Cell{});
    shownValid_.assign(cellCount, false);
    out_ += "\x1b[0m\x1b[2J";
  }
  Sample(videoMemory, dac);
  AppendChangedCells();
  Write(out_);
}

// Each half cell shows the mean colour of the pixels it covers.
void TerminalBackend::Sample(const std::uint8_t* videoMemory, const Dac& dac) {
  std::uint8_t red[256], green[256], blue[256];
  for (int i = 0; i < 256; ++i) {
    red[i] = Expand6To8(dac[static_cast<std::size_t>(i)].Red);
    green[i] = Expand6To8(dac[static_cast<std::size_t>(i)].Green);
    blue[i] = Expand6To8(dac[static_cast<std::size_t>(i)].Blue);
  }
  const int width = layout_.Width, halves = 2 * layout_.Height;
  const std::vector<int> columnEdges = SampleEdges(width, ScreenWidth);
  const std::vector<int> rowEdges = SampleEdges(halves, ScreenHeight);
  cells_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(layout_.Height), Cell{});
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(width) * 3);

  for (int half = 0; half < halves; ++half) {
    std::fill(sums.begin(), sums.end(), 0);
    int y0 = rowEdges[static_cast<std::size_t>(half)], y1 = rowEdges[static_cast<std::size_t>(half) + 1];
    if (y1 == y0) y1 = std::min(y0 + 1, ScreenHeight), y0 = y1 - 1;
    for (int column = 0; column < width; ++column) {
      int x0 = columnEdges[static_cast<std::size_t>(column)], x1 = columnEdges[static_cast<std::size_t>(column) + 1];
      if (x1 == x0) x1 = std::min(x0 + 1, ScreenWidth), x0 = x1 - 1;
      std::uint32_t r = 0, g = 0, b = 0;
      for (int y = y0; y < y1; ++y) {
        const std::uint8_t* pixel = videoMemory + y * ScreenWidth + x0;
        for (int x = x0; x < x1; ++x, ++pixel) {
          r += red[*pixel];
          g += green[*pixel];
          b += blue[*pixel];
        }
      }
      const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0) * (x1 - x0));
      const std::uint32_t rgb = ((r + count / 2) / count) << 16 | ((g + count / 2) / count) << 8 | ((b + count / 2) / count);
      Cell& cell = cells_[static_cast<std::size_t>(half / 2 * width + column)];
      (half % 2 == 0 ? cell.Top : cell.Bottom) = rgb;
    }
  }
}

// Writes the cells that differ from what the terminal shows. The cursor is
// moved only where a run of changed cells starts, and colours are sent only
// when they change: a cell with equal halves is a space on its background.
void TerminalBackend::AppendChangedCells() {
  constexpr std::uint32_t Unset = 0xFFFFFFFF;
  std::uint32_t foreground = Unset, background = Unset;
  for (int row = 0; row < layout_.Height; ++row) {
    bool cursorHere = false;
    for (int column = 0; column < layout_.Width; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * layout_.Width + column);
      const Cell& cell = cells_[index];
      if (shownValid_[index] && shownCells_[index] == cell) {
        cursorHere = false;
        continue;
      }
      if (!cursorHere) {
        out_ += "\x1b[";
        AppendNumber(out_, layout_.Top + row + 1);
        out_ += ';';
        AppendNumber(out_, layout_.Left + column + 1);
        out_ += 'H';
        cursorHere = true;
      }
      const bool solid = cell.Top == cell.Bottom;
      const bool newForeground = !solid && cell.Top != foreground;
      const bool newBackground = cell.Bottom != background;
      if (newForeground || newBackground) {
        out_ += "\x1b[";
        if (newForeground) {
          out_ += "38;2;";
          AppendRgb(out_, cell.Top);
          foreground = cell.Top;
          if (newBackground) out_ += ';';
        }
        if (newBackground) {
          out_ += "48;2;";
          AppendRgb(out_, cell.Bottom);
          background = cell.Bottom;
        }
        out_ += 'm';
      }
      out_ += solid ? " " : UpperHalfBlock;
      shownCells_[index] = cell;
      shownValid_[index] = true;
    }
  }
}

void TerminalBackend::Write(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = ::write(output_, bytes.data() + done, bytes.size() - done);
    if (put > 0) {
      done += static_cast<std::size_t>(put);
    } else if (put < 0 && errno == EINTR) {
      continue;  // a break signal: it is taken at the next poll, the picture still goes out
    } else if (put < 0 && errno == EAGAIN) {
      pollfd ready{output_, POLLOUT, 0};
      ::poll(&ready, 1, -1);
    } else {
      return;  // the terminal is gone
    }
  }
  bytesWritten_ += bytes.size();
}

bool TerminalBackend::KeyAvailable() {
  pollfd ready{input_, POLLIN, 0};
  return ::poll(&ready, 1, 0) > 0 && (ready.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

void TerminalBackend::FlushKeyboard() {
  if (::isatty(input_)) ::tcflush(input_, TCIFLUSH);
}
