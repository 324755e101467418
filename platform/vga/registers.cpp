// The adapter's registers through its ports (the port map is in vga.h).
#include "platform/vga/vga.h"

#include "platform/inspect/snapshot.h"

namespace pc {

// Port accesses here change the register blocks, and the state derived from them is kept in step:
// the beam timing, the CPU's mapping of video memory, the claimed CRTC ports and the mark that the
// picture may differ. WritePort folds both CRTC bases onto one set of cases; a case that returns
// skips the final mark, one that breaks reaches it. ReadPort folds the same way and works out the
// status bits from the time passed in.
uint32_t Crtc::DisplayStart() const {
  // With 0x01, 0x02 and 0x80 in registers 0x33, 0x0C and 0x0D the start is 0x10280.
  return (uint32_t{regs[0x33] & 0x03u} << 16) | (uint32_t{regs[0x0C]} << 8) | regs[0x0D];
}

void AttributeController::Write(uint8_t v) {
  if (!expect_data) {
    index = v & 0x1F;
  } else if (index < regs.size()) {
    regs[index] = v;
  }
  expect_data = !expect_data;
}

uint8_t AttributeController::DacIndex(int colour) const {
  const uint8_t a = regs[colour & 0x0F];
  const uint8_t colour_select = regs[0x14];
  // Mode control bit 7: colour select bits 0..1 replace palette bits 4..5.
  if (regs[0x10] & 0x80) return static_cast<uint8_t>(((colour_select & 0x0F) << 4) | (a & 0x0F));
  // Palette value 0x14 with colour select 0x04 gives 0x54; with mode control bit 7 set, the line
  // above gives 0x44.
  return static_cast<uint8_t>(((colour_select & 0x0C) << 4) | (a & 0x3F));
}

namespace {
// The CRTC index and data and input status 1, from the base of the CRTC ports.
constexpr uint16_t kCrtcIndex = 4, kCrtcData = 5, kInputStatus = 0xA;
}  // namespace

bool Vga::Decodes(uint16_t port) const {
  if (port >= 0x3C0 && port <= 0x3CF) return true;
  // A port below the base wraps to a large offset and matches nothing: 0x3B4 against base 0x3D0
  // gives 0xFFE4.
  const uint16_t at = port - crtc_base();
  return at == kCrtcIndex || at == kCrtcData || at == kInputStatus;
}

void Vga::Attach(Bus& bus) {
  bus_ = &bus;
  bus.ClaimPorts(0x3C0, 16, this);
  // Flipping 0x60 turns 0x3D0 into 0x3B0 and back, so the old base differs from the current one
  // and ClaimCrtc does not return early.
  ClaimCrtc(crtc_base() ^ 0x60);
}

void Vga::ClaimCrtc(uint16_t old_base) {
  if (bus_ == nullptr || old_base == crtc_base()) return;
  for (uint16_t at : {kCrtcIndex, kCrtcData, kInputStatus}) {
    bus_->ClaimPorts(static_cast<uint16_t>(old_base + at), 1, nullptr);
    bus_->ClaimPorts(static_cast<uint16_t>(crtc_base() + at), 1, this);
  }
}

void Vga::WritePort(uint16_t port, uint8_t v) {
  if ((port & 0xFFF0) != 0x3C0) {
    if (!Decodes(port)) return;
    port = static_cast<uint16_t>(port - crtc_base() + 0x3D0);  // as at 0x3Dx
  }
  // The index and mapping registers change how the CPU reaches video memory; the others may
  // change the picture. A register written with the value it holds changes nothing.
  switch (port) {
    case 0x3C4: sequencer.index = v & 0x07; return;
    case 0x3C5: return WriteSequencer(v);
    case 0x3C7: dac.ReadIndex(v); return;
    case 0x3C8: dac.WriteIndex(v); return;
    case 0x3CD: video_.SetSegmentSelect(v); return;
    case 0x3CE: graphics.index = v & 0x0F; return;
    case 0x3CF: return WriteGraphics(v);
    case 0x3D4: crtc.WriteIndex(v); return;
    case 0x3C0: attribute.Write(v); break;
    case 0x3C2: {
      // Taken before misc_output changes, since crtc_base() is computed from it; ClaimCrtc needs
      // both bases.
      const uint16_t old_base = crtc_base();
      misc_output = v;
      ClaimCrtc(old_base);
      TimingChanged();  // the dot clock
      break;
    }
    case 0x3C6: dac.pel_mask = v; break;
    case 0x3C9: dac.WriteData(v); break;
    case 0x3D5: {
      // Vertical retrace end bit 7 protects registers 0..7, but for the line compare's bit 8.
      const uint8_t writable = !(crtc.regs[0x11] & 0x80) || crtc.index > 7 ? 0xFF : crtc.index == 7 ? 0x10 : 0;
      // Protected bits keep their held value: writing 0x00 to a locked register 7 holding 0x1F
      // leaves 0x0F.
      v = static_cast<uint8_t>((v & writable) | (crtc.ReadData() & ~writable));
      if (crtc.ReadData() == v) return;
      crtc.WriteData(v);
      if (crtc.index <= 0x07 || crtc.index == 0x09 || (crtc.index >= 0x10 && crtc.index <= 0x12) ||
          crtc.index == 0x15 || crtc.index == 0x16 || crtc.index == 0x17)
        TimingChanged();
      break;
    }
    default: return;
  }
  video_.MarkChanged();
}

// Relies on sequencer.index still naming the register just written.
void Vga::SequencerChanged() {
  if (sequencer.index == 4) video_.Remap();  // chain-4
  if (sequencer.index == 1) TimingChanged();  // the character width and the clock's divider
  video_.MarkChanged();
}

uint8_t Vga::ReadPort(uint16_t port, int64_t now_ns) {
  if ((port & 0xFFF0) != 0x3C0) {
    if (!Decodes(port)) return 0xFF;
    port = static_cast<uint16_t>(port - crtc_base() + 0x3D0);
  }
  switch (port) {
    case 0x3C1: return attribute.index < attribute.regs.size() ? attribute.regs[attribute.index] : 0;
    case 0x3C4: return sequencer.index;
    case 0x3C5: return sequencer.regs[sequencer.index];
    case 0x3C6: return dac.pel_mask;
    case 0x3C8: return dac.write_index;
    case 0x3C9: return dac.ReadData();
    case 0x3CC: return misc_output;
    case 0x3CD: return video_.segment_select();
    case 0x3CE: return graphics.index;
    case 0x3CF: return graphics.index < graphics.regs.size() ? graphics.regs[graphics.index] : 0;
    case 0x3D4: return crtc.index;
    case 0x3D5: return crtc.ReadData();
    case 0x3DA: {
      // The next write to 0x3C0 is then taken as an index, whatever came before.
      attribute.expect_data = false;
      const int64_t dot = FrameClock(now_ns);
      const int line = static_cast<int>(dot / timing_.dots_per_line);
      const int column = static_cast<int>(dot % timing_.dots_per_line);
      uint8_t status = 0;
      if (line >= timing_.active_lines || column >= timing_.active_dots) status |= 0x01;
      if (line >= timing_.vsync_start && line < timing_.vsync_end) status |= 0x08;
      return status;
    }
    default: return 0xFF;
  }
}

void Vga::Describe(inspect::Snapshot& snapshot) const {
  inspect::VideoState& out = snapshot.video;
  out.mode = mode();
  out.kind = kind();
  out.width = width();
  out.height = height();
  out.timing = timing();
  out.refresh_hz = refresh_hz();
  out.dac = dac;
  out.sequencer = sequencer;
  out.graphics = graphics;
  out.crtc = crtc;
  out.attribute = attribute;
  out.misc_output = misc_output;
  out.segment_select = segment_select();
  out.places_counted = video_.counting_places();
  if (out.places_counted) out.drawn_places = video_.frame_places();
}

}  // namespace pc
