#include "platform/bios.h"

#include <cstdio>
#include <string>

#include "platform/fonts/rom_fonts.h"
#include "platform/machine.h"

namespace pc {
namespace {
constexpr int64_t kTicksPerDay = 0x1800B0;
}  // namespace


Bios::Bios(Machine& machine, std::function<void(std::string_view)> text_out)
    : machine_(machine), memory_(machine.memory), vga_(machine.vga), text_out_(std::move(text_out)) {}

bool Bios::ChangesState(uint8_t n, const Registers& r) {
  if (n == 0x10) return true;
  if (n == 0x21) return Hi(r.ax) != 0x2C && Hi(r.ax) != 0x35;
  return false;
}

void Bios::PowerOn(int64_t ticks) {
  for (int n = 0; n < 256; ++n) memory_.SetVector(static_cast<uint8_t>(n), layout::kIret);
  static constexpr uint8_t kIretOpcode = 0xCF;
  memory_.WriteRom(layout::kIret.Linear(), &kIretOpcode, 1);
  memory_.WriteRom(layout::kFont8x16.Linear(), rom::kFont8x16.data(), 256 * 16);
  memory_.WriteRom(layout::kFont8x8Lower.Linear(), rom::kFont8x8.data(), 128 * 8);
  memory_.WriteRom(layout::kFont8x8Upper.Linear(), rom::kFont8x8.data() + 128 * 8, 128 * 8);
  memory_.SetVector(0x1F, layout::kFont8x8Upper);
  memory_.SetBdaW(bda::kKbdHead, bda::kKbdBufferStart);
  memory_.SetBdaW(bda::kKbdTail, bda::kKbdBufferStart);
  memory_.SetBdaW(bda::kKbdStartPtr, bda::kKbdBufferStart);
  memory_.SetBdaW(bda::kKbdEndPtr, bda::kKbdBufferEnd);
  SetVideoMode(0x03);
  SyncTicks(ticks);
}

void Bios::SyncTicks(int64_t ticks) {
  const int64_t day = ticks / kTicksPerDay;
  const auto today = static_cast<uint32_t>(ticks % kTicksPerDay);
  memory_.WriteW(layout::kBda + bda::kTicks, static_cast<uint16_t>(today & 0xFFFF));
  memory_.WriteW(layout::kBda + bda::kTicks + 2, static_cast<uint16_t>(today >> 16));
  if (day > last_day_) {
    memory_.SetBda(bda::kMidnight, 1);
    last_day_ = day;
  }
}

bool Bios::PushKey(uint8_t character, uint8_t scan) {
  const uint16_t head = memory_.BdaW(bda::kKbdHead);
  const uint16_t tail = memory_.BdaW(bda::kKbdTail);
  const uint16_t next = bda::NextKeySlot(tail);
  if (next == head) return false;  // full: the BIOS beeps and drops the key
  memory_.SetBda(tail, character);
  memory_.SetBda(static_cast<uint16_t>(tail + 1), scan);
  memory_.SetBdaW(bda::kKbdTail, next);
  return true;
}

void Bios::SetVideoMode(uint8_t mode) {
  if (!vga_.SetMode(mode, memory_)) {
    if (!warned_unknown_mode_) {
      std::fprintf(stderr, "warning: video mode 0x%02X is not emulated; the mode stays as it was\n", mode);
      warned_unknown_mode_ = true;
    }
    return;
  }
  machine_.VideoModeChanged();
}

void Bios::Interrupt(uint8_t n, Registers& r) {
  switch (n) {
    case 0x10: Int10(r); break;
    case 0x15: Int15(r); break;
    case 0x16: Int16(r); break;
    case 0x21: Int21(r); break;
    default: break;
  }
}

void Bios::Int10(Registers& r) {
  switch (Hi(r.ax)) {
    case 0x00: SetVideoMode(Lo(r.ax)); break;
    case 0x02: memory_.SetBdaW(bda::kCursor, Word(Hi(r.dx), Lo(r.dx))); break;
    case 0x03: r.dx = memory_.BdaW(bda::kCursor); r.cx = 0x0607; break;
    case 0x0E: TeletypeOut(Lo(r.ax)); break;
    case 0x0F: r.ax = Word(static_cast<uint8_t>(memory_.BdaW(bda::kColumns)), vga_.mode()); r.bx &= 0x00FF; break;
    case 0x11:
      if (Lo(r.ax) == 0x30) {
        FarPtr font;
        switch (Hi(r.bx)) {
          case 0: font = memory_.Vector(0x1F); break;
          case 1: font = memory_.Vector(0x43); break;
          case 3: font = layout::kFont8x8Lower; break;
          case 4: font = layout::kFont8x8Upper; break;
          default: font = layout::kFont8x16; break;  // 8x14 and 8x16 requests get the 8x16 font
        }
        r.es = font.segment;
        r.bp = font.offset;
        r.cx = memory_.Bda(bda::kCharHeight);
        r.dx = Word(Hi(r.dx), memory_.Bda(bda::kRows));
      }
      break;
    case 0x1A:
      if (Lo(r.ax) == 0x00) {
        r.ax = Word(Hi(r.ax), 0x1A);  // supported
        r.bx = 0x0008;                // a colour VGA, no second display
      }
      break;
    default: break;
  }
}

void Bios::Int15(Registers& r) {
  if (Hi(r.ax) == 0x86) {
    const int64_t us = (int64_t{r.cx} << 16) | r.dx;
    machine_.Wait(us * 1000);
    r.flags &= static_cast<uint16_t>(~1u);
  } else {
    r.flags |= 1;  // unsupported
  }
}

void Bios::Int16(Registers& r) {
  const uint8_t fn = Hi(r.ax);
  auto head = [&] { return memory_.BdaW(bda::kKbdHead); };
  auto tail = [&] { return memory_.BdaW(bda::kKbdTail); };
  if (fn == 0x00 || fn == 0x10) {
    while (head() == tail()) machine_.PollPoint(Machine::kWatchInput);
    r.ax = memory_.ReadW(layout::kBda + head());
    memory_.SetBdaW(bda::kKbdHead, bda::NextKeySlot(head()));
  } else if (fn == 0x01 || fn == 0x11) {
    machine_.PollPoint(Machine::kWatchInput);
    if (head() == tail()) {
      r.flags |= 0x40;  // ZF: no key
    } else {
      r.flags &= static_cast<uint16_t>(~0x40u);
      r.ax = memory_.ReadW(layout::kBda + head());
    }
  }
}

void Bios::Int21(Registers& r) {
  switch (Hi(r.ax)) {
    case 0x02: {
      const char c = static_cast<char>(Lo(r.dx));
      WriteText(std::string_view(&c, 1));
      break;
    }
    case 0x09: {
      std::string text;
      for (uint32_t a = (uint32_t{r.ds} << 4) + r.dx; text.size() < 65536; ++a) {
        const uint8_t c = memory_.Read(a);
        if (c == '$') break;
        text.push_back(static_cast<char>(c));
      }
      WriteText(text);
      break;
    }
    case 0x25: memory_.SetVector(Lo(r.ax), FarPtr{r.dx, r.ds}); break;
    case 0x35: {
      const FarPtr p = memory_.Vector(Lo(r.ax));
      r.es = p.segment;
      r.bx = p.offset;
      break;
    }
    case 0x2C: {
      machine_.PollPoint(Machine::kWatchTicks);
      // DOS derives the time from the tick counter.
      const uint32_t ticks = memory_.ReadW(layout::kBda + bda::kTicks) |
                             (uint32_t{memory_.ReadW(layout::kBda + bda::kTicks + 2)} << 16);
      const int64_t centis = static_cast<int64_t>(ticks) * 65536 * 100 / 1193182;
      const int64_t s = centis / 100;
      r.cx = Word(static_cast<uint8_t>(s / 3600 % 24), static_cast<uint8_t>(s / 60 % 60));
      r.dx = Word(static_cast<uint8_t>(s % 60), static_cast<uint8_t>(centis % 100));
      break;
    }
    case 0x4C: Exit(Lo(r.ax));
    default: break;
  }
}

void Bios::TeletypeOut(uint8_t ch) {
  if (vga_.kind() != Vga::Kind::kText) return;  // text in graphics modes is not drawn
  uint8_t col = memory_.Bda(bda::kCursor), row = memory_.Bda(bda::kCursor + 1);
  const uint32_t screen = layout::kTextScreen;
  switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case 0x08: if (col > 0) --col; break;
    case 0x07: break;
    default:
      memory_.Write(screen + (row * 80u + col) * 2, ch);
      if (++col >= 80) {
        col = 0;
        ++row;
      }
  }
  if (row >= 25) {
    for (uint32_t a = screen; a < screen + 24 * 160; ++a) memory_.Write(a, memory_.Read(a + 160));
    for (uint32_t a = screen + 24 * 160; a < screen + 25 * 160; a += 2) memory_.WriteW(a, 0x0720);
    row = 24;
  }
  memory_.SetBda(bda::kCursor, col);
  memory_.SetBda(bda::kCursor + 1, row);
  vga_.video_memory().MarkChanged();
}

void Bios::WriteText(std::string_view cp437) {
  std::string utf8;
  for (unsigned char c : cp437) {
    TeletypeOut(c);
    if (c == '\r' || c == 0x07) continue;
    char32_t u = (c == '\n' || c == '\t' || c == 0x08) ? c : rom::kCp437ToUnicode[c];
    if (u == 0) u = U' ';
    if (u < 0x80) {
      utf8.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (u >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      utf8.push_back(static_cast<char>(0xE0 | (u >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  if (text_out_) {
    text_out_(utf8);
  } else {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace pc
