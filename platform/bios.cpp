/*
 * Answers BIOS interrupts 10h, 15h and 16h by reading and writing the emulated machine's own low
 * memory, so programs that look there directly see the same cursor, key ring and tick count.
 * Attach has to come before PowerOn, since setting the first video mode already reports to the
 * bus. Keys enter the ring through PushKey at the tail and leave through Int16 at the head. Text
 * takes one path, TeletypeOut, whether it comes from INT 10h or from WriteText, which also passes
 * it to the host.
 */
#include "platform/bios.h"

#include <cstdio>
#include <string>

#include "platform/fonts/rom_fonts.h"
#include "platform/inspect/snapshot.h"
#include "platform/memory.h"
#include "platform/vga/vga.h"

namespace pc {
namespace {
// Timer ticks in one day, 1573040 at about 18.2 a second, after which the BIOS count starts again
// at 0.
constexpr int64_t kTicksPerDay = 0x1800B0;
}  // namespace

void Bios::Attach(Bus& bus) {
  bus_ = &bus;
  for (uint8_t n : {0x10, 0x15, 0x16}) bus.ClaimInterrupt(n, this);
}

// The order matters: every vector first gets the bare IRET, so an interrupt nobody sets up returns
// at once, and only then is 1Fh pointed at the upper half of the 8x8 font.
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

// Splits the running count into a day and a tick within it: 0x1800B1 ticks give day 1 and a stored
// count of 1. The midnight flag is raised only when the day number grows, so repeated calls on the
// same day don't raise it again.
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
  // One slot always stays free, because head equal to tail has to mean empty.
  if (next == head) return false;  // full: the BIOS beeps and drops the key
  memory_.SetBda(tail, character);
  memory_.SetBda(static_cast<uint16_t>(tail + 1), scan);
  // The tail moves last, once both bytes of the key are in its slot.
  memory_.SetBdaW(bda::kKbdTail, next);
  return true;
}

// An unsupported mode leaves the screen as it is, warns only the first time, and doesn't tell the
// bus of a change.
void Bios::SetVideoMode(uint8_t mode) {
  if (!vga_.SetMode(mode, memory_)) {
    if (!warned_unknown_mode_) {
      std::fprintf(stderr, "warning: video mode 0x%02X is not emulated; the mode stays as it was\n", mode);
      warned_unknown_mode_ = true;
    }
    return;
  }
  bus_->VideoModeChanged();
}

void Bios::Interrupt(uint8_t n, Registers& r) {
  switch (n) {
    case 0x10:
      bus_->Changed();  // every video service may change the screen
      Int10(r);
      break;
    case 0x15: Int15(r); break;  // a wait
    case 0x16: Int16(r); break;  // polls of the keyboard buffer
    default: break;
  }
}

void Bios::Int10(Registers& r) {
  switch (Hi(r.ax)) {
    case 0x00: SetVideoMode(Lo(r.ax)); break;
    case 0x02: memory_.SetBdaW(bda::kCursor, Word(Hi(r.dx), Lo(r.dx))); break;
    case 0x03: r.dx = memory_.BdaW(bda::kCursor); r.cx = 0x0607; break;
    case 0x0E: TeletypeOut(Lo(r.ax)); break;
    // AH returns the columns and AL the mode; clearing BH reports page 0 and keeps BL.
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
    // CX is the high word: CX=1, DX=0x86A0 is 100000 microseconds. The 64-bit type keeps the
    // product in nanoseconds from overflowing.
    const int64_t us = (int64_t{r.cx} << 16) | r.dx;
    bus_->Wait(us * 1000);
    // Carry clear tells the caller that the wait was done.
    r.flags &= static_cast<uint16_t>(~1u);
  } else {
    r.flags |= 1;  // unsupported
  }
}

void Bios::Int16(Registers& r) {
  const uint8_t fn = Hi(r.ax);
  // Head and tail are read afresh at each use, because a poll can let new keys in between two
  // reads.
  auto head = [&] { return memory_.BdaW(bda::kKbdHead); };
  auto tail = [&] { return memory_.BdaW(bda::kKbdTail); };
  if (fn == 0x00 || fn == 0x10) {
    while (head() == tail()) bus_->Poll(kWatchInput);
    // The word holds the character in AL and the scan code in AH, in the byte order PushKey stored
    // them.
    r.ax = memory_.ReadW(layout::kBda + head());
    memory_.SetBdaW(bda::kKbdHead, bda::NextKeySlot(head()));
  } else if (fn == 0x01 || fn == 0x11) {
    bus_->Poll(kWatchInput);
    if (head() == tail()) {
      r.flags |= 0x40;  // ZF: no key
    } else {
      r.flags &= static_cast<uint16_t>(~0x40u);
      // Only a look at the key: the head stays, so the next read returns the same one.
      r.ax = memory_.ReadW(layout::kBda + head());
    }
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
      // Only the character byte is written, so the cell keeps its colours. Row 2, column 5 is cell
      // 165, at byte 330.
      memory_.Write(screen + (row * 80u + col) * 2, ch);
      if (++col >= 80) {
        col = 0;
        ++row;
      }
  }
  if (row >= 25) {
    // Scrolls up one line. Copying upwards through memory is safe for the overlap, as each byte is
    // read from 160 further on before it is overwritten.
    for (uint32_t a = screen; a < screen + 24 * 160; ++a) memory_.Write(a, memory_.Read(a + 160));
    // The freed bottom line is filled with spaces in attribute 07h.
    for (uint32_t a = screen + 24 * 160; a < screen + 25 * 160; a += 2) memory_.WriteW(a, 0x0720);
    row = 24;
  }
  memory_.SetBda(bda::kCursor, col);
  memory_.SetBda(bda::kCursor + 1, row);
  vga_.video_memory().MarkChanged();
}

// The host gets the text even in graphics modes, where TeletypeOut draws nothing.
void Bios::WriteText(std::string_view cp437) {
  std::string utf8;
  for (unsigned char c : cp437) {
    TeletypeOut(c);
    // Carriage return and bell act on the screen only, so CR LF reaches the host as a single line
    // feed.
    if (c == '\r' || c == 0x07) continue;
    // These three keep their control meaning for the host instead of becoming the glyphs the table
    // gives them.
    char32_t u = (c == '\n' || c == '\t' || c == 0x08) ? c : rom::kCp437ToUnicode[c];
    if (u == 0) u = U' ';
    if (u < 0x80) {
      utf8.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      utf8.push_back(static_cast<char>(0xC0 | (u >> 6)));
      utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    } else {
      // Three bytes are enough, as the table has nothing above U+FFFF: U+2500 becomes E2 94 80.
      utf8.push_back(static_cast<char>(0xE0 | (u >> 12)));
      utf8.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
      utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
    }
  }
  bus_->Text(utf8);
}

void Bios::Describe(inspect::Snapshot& snapshot) const {
  inspect::KeyboardState& out = snapshot.keyboard;
  out.head = memory_.BdaW(bda::kKbdHead);
  out.tail = memory_.BdaW(bda::kKbdTail);
  out.keys.clear();
  // A damaged head or tail (a program may write them) shows an empty buffer, not a loop.
  const bool in_buffer = out.head >= bda::kKbdBufferStart && out.head < bda::kKbdBufferEnd &&
                         out.tail >= bda::kKbdBufferStart && out.tail < bda::kKbdBufferEnd;
  for (uint16_t slot = out.head; in_buffer && slot != out.tail; slot = bda::NextKeySlot(slot))
    out.keys.push_back({memory_.Bda(slot), memory_.Bda(static_cast<uint16_t>(slot + 1))});
}

}  // namespace pc
