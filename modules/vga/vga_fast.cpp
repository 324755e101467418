// Faster equivalents of the vga module's procedures.
#include <array>
#include <span>

#include "modules/vga/vga.h"

namespace vga {
namespace {

// AddLight's pixels handed to the card as runs of banked adds (pc::AccessRun::BankedAdds): each
// stands for GetPixel's read at 320 y + x, PutPixel's select of the bank of y * ScreenWidth + x,
// its write at that linear address's low 16 bits, and its select of bank 0 after, in their
// order. BankSelect(b) is b times BankSelect(1) in 8 bits (b * 17, or b alone), so a pixel's
// select is (linear >> 16) * BankSelect(1) taken to 8 bits, as SetBank takes the bank number.
void AddLightInRuns(std::span<const PixelLight> pixels) {
  std::array<pc::BankedAdd, 512> run;  // left uninitialised: every entry used is written first
  size_t n = 0;
  const uint32_t width = ScreenWidth;
  const uint32_t select_per_bank = BankSelect(1);
  const uint8_t select_after = BankSelect(0);
  for (const PixelLight& p : pixels) {
    const uint32_t linear = uint32_t{p.y} * width + p.x;
    run[n] = {static_cast<uint16_t>(uint32_t{p.y} * 320 + p.x), static_cast<uint16_t>(linear),
              static_cast<uint8_t>((linear >> 16) * select_per_bank), p.light};
    if (++n == run.size()) {
      pc::WriteRun(pc::AccessRun::BankedAdds(run, select_after));
      n = 0;
    }
  }
  pc::WriteRun(pc::AccessRun::BankedAdds(std::span(run).first(n), select_after));
}

}  // namespace

const FastPaths kFastPaths{AddLightInRuns};

}  // namespace vga
