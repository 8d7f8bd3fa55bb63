#include "archive/un_zip.h"

namespace velmaret {

TUnZip::TUnZip(TComponent* owner) : TUnBase(owner) {}

void TUnZip::ProcessArchive(TStream32* stream) { TUnBase::ProcessArchive(stream); }

}  // namespace velmaret
