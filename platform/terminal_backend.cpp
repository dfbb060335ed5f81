#include "platform/terminal_backend.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include "platform/terminal_guard.h"

namespace {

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

// Box filter from `length` pixels to `count` samples: each sample covers an
// equal stretch of the picture and weighs every pixel by the part it covers.
std::vector<std::vector<FilterTap>> BoxFilter(int count, int length) {
  std::vector<std::vector<FilterTap>> taps(static_cast<std::size_t>(count));
  const double step = static_cast<double>(length) / count;
  for (int i = 0; i < count; ++i) {
    const double from = i * step, to = from + step;
    for (int pixel = static_cast<int>(from); pixel < length && pixel < to; ++pixel) {
      const double covered = std::min<double>(pixel + 1, to) - std::max<double>(pixel, from);
      if (covered > 0) taps[static_cast<std::size_t>(i)].push_back({pixel, static_cast<float>(covered / step)});
    }
  }
  return taps;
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
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);  // ISIG stays: Ctrl-C breaks
  raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ArmTerminalGuard(input_, inputIsTerminal_ ? &saved_ : nullptr, inputIsTerminal_ ? &raw : nullptr, output_);
  if (inputIsTerminal_) ::tcsetattr(input_, TCSANOW, &raw);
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

bool TerminalBackend::NeedsRedraw() {
  if (!inGraphics_) return false;
  if (TakeResumedFromStop()) layout_ = {};  // back from Ctrl-Z on a cleared screen
  return CurrentLayout() != layout_;
}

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

// Each half cell shows the mean colour of the part of the picture it covers.
void TerminalBackend::Sample(const std::uint8_t* videoMemory, const Dac& dac) {
  float colours[256][3];
  for (std::size_t i = 0; i < 256; ++i) {
    colours[i][0] = Expand6To8(dac[i].Red);
    colours[i][1] = Expand6To8(dac[i].Green);
    colours[i][2] = Expand6To8(dac[i].Blue);
  }
  const std::size_t width = static_cast<std::size_t>(layout_.Width);
  const std::size_t halves = 2 * static_cast<std::size_t>(layout_.Height);
  if (columnTaps_.size() != width || rowTaps_.size() != halves) {
    columnTaps_ = BoxFilter(layout_.Width, ScreenWidth);
    rowTaps_ = BoxFilter(2 * layout_.Height, ScreenHeight);
  }
  // Across first: every picture row becomes `width` colours.
  narrowRows_.assign(ScreenHeight * width * 3, 0.0f);
  for (std::size_t y = 0; y < ScreenHeight; ++y) {
    const std::uint8_t* row = videoMemory + y * ScreenWidth;
    float* out = &narrowRows_[y * width * 3];
    for (std::size_t column = 0; column < width; ++column, out += 3) {
      for (const FilterTap& tap : columnTaps_[column]) {
        const float* colour = colours[row[tap.Pixel]];
        out[0] += tap.Weight * colour[0];
        out[1] += tap.Weight * colour[1];
        out[2] += tap.Weight * colour[2];
      }
    }
  }
  // Then down: every half cell from the rows it covers.
  cells_.assign(width * static_cast<std::size_t>(layout_.Height), Cell{});
  std::vector<float> sum(width * 3);
  for (std::size_t half = 0; half < halves; ++half) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (const FilterTap& tap : rowTaps_[half]) {
      const float* in = &narrowRows_[static_cast<std::size_t>(tap.Pixel) * width * 3];
      for (std::size_t i = 0; i < width * 3; ++i) sum[i] += tap.Weight * in[i];
    }
    for (std::size_t column = 0; column < width; ++column) {
      auto channel = [&](std::size_t c) {
        return static_cast<std::uint32_t>(std::clamp(sum[column * 3 + c] + 0.5f, 0.0f, 255.0f));
      };
      const std::uint32_t rgb = channel(0) << 16 | channel(1) << 8 | channel(2);
      Cell& cell = cells_[half / 2 * width + column];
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
