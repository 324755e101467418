/*
 * Serves the floor picture straight from its generated record, without copying the pixels.
 */
#include "programs/maze/image_data.h"
#include "programs/maze/image_record.h"
#include "programs/maze/images.h"

namespace maze {

// 4 + 19400 + 768 = 20172 bytes.
static_assert(data::kFloorImageRecord.size() == 4 + 200 * 97 + 768);

Image FloorImage() { return record::Read(data::kFloorImageRecord); }

void LoadFloorPalette() { record::LoadPalette(data::kFloorImageRecord, 60, 99); }

}  // namespace maze
