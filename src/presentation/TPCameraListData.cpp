// The state list's field table for scene data.
#include "presentation/TPCameraListData.h"

namespace cm {

void TPCameraListData::DescribeRecord(FieldList<TPCameraListData>& f) {
  f.field("Name", &TPCameraListData::Name).field("tpCameraStates", &TPCameraListData::tpCameraStates);
}

}  // namespace cm
