#ifndef BRINDLE_DATA_SPACE_INFO_MODEL_H_
#define BRINDLE_DATA_SPACE_INFO_MODEL_H_

#include <string>

#include "base/basictypes.h"
#include "base/observer_list.h"
#include "brindle/data/data_module.h"

class DataProxy;

// Told when storage figures arrived.
class SpaceInfoObserver {
 public:
  virtual void OnSpaceInfoChanged(int64 total, int64 used) = 0;

 protected:
  virtual ~SpaceInfoObserver() {}
};

// The space-information module: the account's storage figures in bytes,
// fetched on first demand and on each refresh, as a percentage and as
// "%.2fGB" texts for the space views.
//
// Space views refresh when they are built and whenever the figures change.
// A refresh asked while the observers are being told of an answer asks
// nothing (those figures have just arrived); otherwise each answer would
// ask again at once, for as long as a view lives.
class SpaceInfoModel : public DataModule {
 public:
  SpaceInfoModel();

  // The modules this one works with (not owned; the manager keeps them
  // as long as this one): given once by GuiDataManager before the first
  // Init, taken up again by every Init.
  void Connect(DataProxy* proxy);
  // Forgets the figures and requests; keeps the data proxy.
  bool Init() override;
  void Shutdown() override;

  void AddObserver(SpaceInfoObserver* observer);
  void RemoveObserver(SpaceInfoObserver* observer);

  // Copies the figures (when loaded) to the outputs given; asks for them
  // when |refresh| is set or when they are neither here nor asked for.
  // Whether they are loaded.
  bool GetSpaceInfo(int64* total, int64* used, bool refresh);
  // used * 100 / total, rounded down; |percent| is left alone for a total
  // of 0. Asks for the figures unless asked already; whether they are here.
  bool GetUsedPercent(int32* percent);
  // Both figures as "%.2fGB" of whole megabytes; asks like GetUsedPercent.
  bool GetSpaceText(std::wstring* total, std::wstring* used);
  // The data proxy's answer.
  virtual void OnSpaceInfo(int64 total, int64 used);

  // The text of |bytes|: whole megabytes / 1024 as "%.2fGB".
  static std::wstring FormatGigabytes(int64 bytes);

 protected:
  ~SpaceInfoModel() override;

 private:
  void Request();
  // Asks unless loaded or asked already; whether loaded.
  bool EnsureRequested();

  ObserverList<SpaceInfoObserver> observers_;
  int64 total_;
  int64 used_;
  bool requested_;
  bool loaded_;
  // The observers are being told of an answer.
  bool notifying_;
  DataProxy* proxy_;
  // Given by Connect.
  DataProxy* connected_proxy_ = nullptr;
};

#endif  // BRINDLE_DATA_SPACE_INFO_MODEL_H_
