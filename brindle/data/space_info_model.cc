/*
 * Holds the last total and used byte counts and serves them as numbers, a percentage or text. The
 * getters ask the proxy when needed and return whether figures are held; OnSpaceInfo stores an
 * answer and tells the observers. Connect must precede Init, which takes up the proxy.
 */
#include "brindle/data/space_info_model.h"

#include <cstdio>

#include "base/utf_string_conversions.h"
#include "brindle/data/data_proxy.h"

SpaceInfoModel::SpaceInfoModel()
    : total_(0), used_(0), requested_(false), loaded_(false), notifying_(false), proxy_(nullptr) {}

SpaceInfoModel::~SpaceInfoModel() {}

void SpaceInfoModel::Connect(DataProxy* proxy) { connected_proxy_ = proxy; }

bool SpaceInfoModel::Init() {
  total_ = 0;
  used_ = 0;
  requested_ = false;
  loaded_ = false;
  proxy_ = connected_proxy_;
  return true;
}

void SpaceInfoModel::Shutdown() { proxy_ = nullptr; }

void SpaceInfoModel::AddObserver(SpaceInfoObserver* observer) { observers_.AddObserver(observer); }

void SpaceInfoModel::RemoveObserver(SpaceInfoObserver* observer) {
  observers_.RemoveObserver(observer);
}

bool SpaceInfoModel::GetSpaceInfo(int64* total, int64* used, bool refresh) {
  // Copied before any request, so a refresh hands out the earlier figures.
  if (loaded_) {
    if (total) *total = total_;
    if (used) *used = used_;
  }
  // A refresh from inside the telling of an answer has its fresh figures.
  if ((refresh && !notifying_) || (!loaded_ && !requested_)) Request();
  return loaded_;
}

bool SpaceInfoModel::EnsureRequested() {
  if (!loaded_ && !requested_) Request();
  return loaded_;
}

bool SpaceInfoModel::GetUsedPercent(int32* percent) {
  if (!EnsureRequested()) return false;
  // With 5 of 8 bytes used this gives 500 / 8 = 62.
  if (percent && total_ != 0) {
    *percent = static_cast<int32>(static_cast<uint64>(used_) * 100 / static_cast<uint64>(total_));
  }
  return true;
}

bool SpaceInfoModel::GetSpaceText(std::wstring* total, std::wstring* used) {
  if (!EnsureRequested()) return false;
  if (total) *total = FormatGigabytes(total_);
  if (used) *used = FormatGigabytes(used_);
  return true;
}

// static
std::wstring SpaceInfoModel::FormatGigabytes(int64 bytes) {
  char text[64];
  // The shift drops partial megabytes: 1610612736 bytes are 1536 megabytes, shown as "1.50GB".
  snprintf(text, sizeof(text), "%.2fGB", static_cast<double>(bytes >> 20) / 1024);
  return ASCIIToWide(text);
}

void SpaceInfoModel::OnSpaceInfo(int64 total, int64 used) {
  total_ = total;
  used_ = used;
  loaded_ = true;
  requested_ = false;
  // Restored rather than cleared, so a nested answer leaves the flag set for the outer telling.
  bool was_notifying = notifying_;
  notifying_ = true;
  FOR_EACH_OBSERVER(SpaceInfoObserver, observers_, OnSpaceInfoChanged(total, used));
  notifying_ = was_notifying;
}

void SpaceInfoModel::Request() {
  // Set before the call, so that an answer arriving during it can clear the flag.
  requested_ = true;
  if (proxy_) proxy_->GetSpaceInfo();
}
