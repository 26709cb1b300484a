#include "brindle/data/space_info_model.h"

SpaceInfoModel::SpaceInfoModel() {}
SpaceInfoModel::~SpaceInfoModel() {}

bool SpaceInfoModel::Init() { return true; }
void SpaceInfoModel::Shutdown() {}

void SpaceInfoModel::OnSpaceInfo(int64 total, int64 used) {}
