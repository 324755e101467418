// The BIOS and DOS services the programs call, on top of the devices:
//   INT 10h  AH=00h set mode, AH=02h/03h cursor, AH=0Eh teletype, AH=0Fh mode, AX=1130h fonts
//   INT 15h  AH=86h wait CX:DX microseconds
//   INT 16h  AH=00h/10h read key, AH=01h/11h test key
//   INT 21h  AH=02h/09h output, AH=25h/35h set/get vector, AH=2Ch time of day, AH=4Ch exit
//   INT 33h  the mouse driver
#include <cstdio>
#include <string>

#include "platform/machine.h"
#include "rom_fonts.h"

namespace pc {

void Machine::PowerOn() {
  for (int n = 0; n < 256; ++n) memory.SetVector(static_cast<uint8_t>(n), layout::kIret);
  static constexpr uint8_t kIretOpcode = 0xCF;
  memory.WriteRom(layout::kIret.Linear(), &kIretOpcode, 1);
  memory.WriteRom(layout::kFont8x16.Linear(), rom::kFont8x16.data(), 256 * 16);
  memory.WriteRom(layout::kFont8x8Lower.Linear(), rom::kFont8x8.data(), 128 * 8);
  memory.WriteRom(layout::kFont8x8Upper.Linear(), rom::kFont8x8.data() + 128 * 8, 128 * 8);
  memory.SetVector(0x1F, layout::kFont8x8Upper);
  memory.SetBdaW(bda::kKbdHead, bda::kKbdBufferStart);
  memory.SetBdaW(bda::kKbdTail, bda::kKbdBufferStart);
  memory.SetBdaW(bda::kKbdStartPtr, bda::kKbdBufferStart);
  memory.SetBdaW(bda::kKbdEndPtr, bda::kKbdBufferEnd);
  SetVideoMode(0x03);
  SyncTicks();
}

void Machine::SetVideoMode(uint8_t mode) {
  if (!vga.SetMode(mode, memory)) {
    if (!warned_unknown_mode_) {
      std::fprintf(stderr, "warning: video mode 0x%02X is not emulated; the mode stays as it was\n", mode);
      warned_unknown_mode_ = true;
    }
    return;
  }
  ++write_generation_;
  RefreshChainedWindow();
  next_retrace_ns_ = vga.NextRetraceNs(clock.now_ns());
}

void Machine::Interrupt(uint8_t n, Registers& r) {
  if (interrupt_trace) interrupt_trace->push_back({n, r});
  // Services that only report something are polls; the others change state, which breaks a spin.
  switch (n) {
    case 0x10:
      Touch();
      Int10(r);
      break;
    case 0x15: Int15(r); break;
    case 0x16: Int16(r); break;
    case 0x21:
      if (Hi(r.ax) != 0x2C && Hi(r.ax) != 0x35) Touch();
      Int21(r);
      break;
    case 0x33:
      if (r.ax == 0x0003) {
        PollPoint();
      } else {
        Touch();
      }
      mouse.Interrupt(r);
      break;
    default: break;  // the vector points at an IRET
  }
}

void Machine::Int10(Registers& r) {
  switch (Hi(r.ax)) {
    case 0x00: SetVideoMode(Lo(r.ax)); break;
    case 0x02: memory.SetBdaW(bda::kCursor, Word(Hi(r.dx), Lo(r.dx))); break;
    case 0x03: r.dx = memory.BdaW(bda::kCursor); r.cx = 0x0607; break;
    case 0x0E: TeletypeOut(Lo(r.ax)); break;
    case 0x0F: r.ax = Word(static_cast<uint8_t>(memory.BdaW(bda::kColumns)), vga.mode()); r.bx &= 0x00FF; break;
    case 0x11:
      if (Lo(r.ax) == 0x30) {
        FarPtr font;
        switch (Hi(r.bx)) {
          case 0: font = memory.Vector(0x1F); break;
          case 1: font = memory.Vector(0x43); break;
          case 3: font = layout::kFont8x8Lower; break;
          case 4: font = layout::kFont8x8Upper; break;
          default: font = layout::kFont8x16; break;  // 8x14 and 8x16 requests get the 8x16 font
        }
        r.es = font.segment;
        r.bp = font.offset;
        r.cx = memory.Bda(bda::kCharHeight);
        r.dx = Word(Hi(r.dx), memory.Bda(bda::kRows));
      }
      break;
    default: break;
  }
}

void Machine::Int15(Registers& r) {
  if (Hi(r.ax) == 0x86) {
    const int64_t us = (int64_t{r.cx} << 16) | r.dx;
    Wait(us * 1000);
    r.flags &= static_cast<uint16_t>(~1u);
  } else {
    r.flags |= 1;  // unsupported
  }
}

void Machine::Int16(Registers& r) {
  const uint8_t fn = Hi(r.ax);
  auto head = [&] { return memory.BdaW(bda::kKbdHead); };
  auto tail = [&] { return memory.BdaW(bda::kKbdTail); };
  if (fn == 0x00 || fn == 0x10) {
    while (head() == tail()) PollPoint();
    r.ax = memory.ReadW(layout::kBda + head());
    memory.SetBdaW(bda::kKbdHead, bda::NextKeySlot(head()));
  } else if (fn == 0x01 || fn == 0x11) {
    PollPoint();
    if (head() == tail()) {
      r.flags |= 0x40;  // ZF: no key
    } else {
      r.flags &= static_cast<uint16_t>(~0x40u);
      r.ax = memory.ReadW(layout::kBda + head());
    }
  }
}

void Machine::Int21(Registers& r) {
  switch (Hi(r.ax)) {
    case 0x02: {
      const char c = static_cast<char>(Lo(r.dx));
      WriteText(std::string_view(&c, 1));
      break;
    }
    case 0x09: {
      std::string text;
      for (uint32_t a = (uint32_t{r.ds} << 4) + r.dx; text.size() < 65536; ++a) {
        const uint8_t c = memory.Read(a);
        if (c == '$') break;
        text.push_back(static_cast<char>(c));
      }
      WriteText(text);
      break;
    }
    case 0x25: memory.SetVector(Lo(r.ax), FarPtr{r.dx, r.ds}); break;
    case 0x35: {
      const FarPtr p = memory.Vector(Lo(r.ax));
      r.es = p.segment;
      r.bx = p.offset;
      break;
    }
    case 0x2C: {
      PollPoint();
      // DOS derives the time from the tick counter.
      const uint32_t ticks = memory.ReadW(layout::kBda + bda::kTicks) |
                             (uint32_t{memory.ReadW(layout::kBda + bda::kTicks + 2)} << 16);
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

void Machine::TeletypeOut(uint8_t ch) {
  if (vga.kind() != Vga::Kind::kText) return;  // text in graphics modes is not drawn
  uint8_t col = memory.Bda(bda::kCursor), row = memory.Bda(bda::kCursor + 1);
  const uint32_t screen = layout::kTextScreen;
  switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case 0x08: if (col > 0) --col; break;
    case 0x07: break;
    default:
      memory.Write(screen + (row * 80u + col) * 2, ch);
      if (++col >= 80) {
        col = 0;
        ++row;
      }
  }
  if (row >= 25) {
    for (uint32_t a = screen; a < screen + 24 * 160; ++a) memory.Write(a, memory.Read(a + 160));
    for (uint32_t a = screen + 24 * 160; a < screen + 25 * 160; a += 2) memory.WriteW(a, 0x0720);
    row = 24;
  }
  memory.SetBda(bda::kCursor, col);
  memory.SetBda(bda::kCursor + 1, row);
  ++write_generation_;
}

void Machine::WriteText(std::string_view cp437) {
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
  if (config_.text_out) {
    config_.text_out(utf8);
  } else {
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
  }
}

}  // namespace pc
