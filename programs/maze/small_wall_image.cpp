/*
 * Supplies the small wall picture as an Image, read from its embedded record.
 */
#include "programs/maze/image_data.h"
#include "programs/maze/image_record.h"
#include "programs/maze/images.h"

namespace maze {

static_assert(data::kSmallWallImageRecord.size() == 4 + 20 * 20);

Image SmallWallImage() { return record::Read(data::kSmallWallImageRecord); }

}  // namespace maze
