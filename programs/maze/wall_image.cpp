/*
 * Supplies the large wall picture and loads its palette, both from the same embedded record.
 */
#include "programs/maze/image_data.h"
#include "programs/maze/image_record.h"
#include "programs/maze/images.h"

namespace maze {

static_assert(data::kWallImageRecord.size() == 4 + 100 * 100 + 768);

Image WallImage() { return record::Read(data::kWallImageRecord); }

void LoadWallPalette() { record::LoadPalette(data::kWallImageRecord, 20, 59); }

}  // namespace maze
