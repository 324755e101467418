/*
 * Runs fireworks through pc::Run with a start-up lambda. picture::StartUp has to come before
 * fireworks::Main, whose SetUp reads the palette from the record copied there.
 */
#include "modules/keys/keys.h"
#include "modules/vga/vga.h"
#include "platform/run.h"
#include "programs/fireworks/fireworks.h"
#include "programs/fireworks/picture.h"

int main(int argc, char** argv) {
  static constexpr pc::ProgramInfo kInfo{
      "fireworks", "accelerating particles, now and then a flying picture",
      "any key ends",
      "any key ends"};
  return pc::Run(argc, argv, kInfo, [] {
    keys::StartUp(keys::Variant::kSilent);
    vga::StartUp(vga::kWriteBankClearTo640);
    picture::StartUp();
    fireworks::Main();
  });
}
