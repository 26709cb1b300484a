#ifndef BRINDLE_DATA_DATA_LAYER_H_
#define BRINDLE_DATA_DATA_LAYER_H_

// The GUI's one way into the data layer.
//
// Every page, dialog and data module reaches the data layer's services
// through the layer it is handed (the GUI data modules by GuiDataManager,
// the pages through their data door, PageDataDoor::layer), never through a
// data-layer singleton. The program root (brindle/shell/program_root.h)
// chooses the layer: the program's own (RealDataLayer), which forwards each
// call to the data layer, or the fake a test builds its root with, which
// records the calls and answers when told.
//
// Calls are made on the UI thread. An operation that takes a callback (a
// base::OnceCallback, moved in) takes it over: the data layer runs it once
// on the asking loop and destroys it there, or destroys it unrun (at
// shut-down, or when a newer request of a kind that keeps one callback
// replaces it). Bind callbacks weakly to the page, so that a page closed
// before its answer arrives is never called:
//
//   context_.data().layer()->GetAllAlbums(
//       base::BindWeak(weak_factory_.GetWeakPtr(), &AlbumPage::OnAlbums));
//
// Data events (album added, upload progress, ...) come to the observers
// added with AddObserver, on the UI thread.

#include "base/basictypes.h"
#include "base/once_closure.h"
#include "brindle/data/account_data.h"
#include "brindle/data/library_data.h"
#include "brindle/data/settings_data.h"
#include "brindle/data/transfer_data.h"
#include "core/runtime/event_notification.h"

// The whole data layer: its four areas (account and profile, library,
// transfers, settings), each an interface of its own, and the runtime (start,
// stop, the event hub). Code that uses one area takes and includes that
// area's interface only.
class DataLayer : public AccountData, public LibraryData, public TransferData, public SettingsData {
 public:
  virtual ~DataLayer() {}

  // --- Runtime ---
  // Starts the data layer on |data_folder| (made when missing); false, with
  // nothing started, when the folder cannot be made.
  virtual bool Start(const FilePath& data_folder) = 0;
  // Stops the whole data layer; answers still on their way are dropped.
  virtual void Stop() = 0;
  // The event hub (UI thread). Adding an observer twice is a failed check.
  virtual void AddObserver(Brindle::DataEventObserver* observer) = 0;
  virtual void RemoveObserver(Brindle::DataEventObserver* observer) = 0;
  virtual void AddObserver(Brindle::OperationResultObserver* observer) = 0;
  virtual void RemoveObserver(Brindle::OperationResultObserver* observer) = 0;

  // --- The network ---
  // Whether the last request that ended found the network down (its
  // transfer broke off or never started) and no answer of the service came
  // since: what failed meanwhile failed for the outage.
  virtual bool NetworkDown() = 0;
  // What work that failed meanwhile would wait for (ServiceAnswers::Trouble):
  // kNetwork while the service is not reached, kServiceErrors while it
  // answers errors of its own (5xx, resets, odd replies), kNone while it
  // answers well: what failed in trouble failed for it, not for what was
  // asked.
  virtual Brindle::WaitReason ServiceTrouble() = 0;
  // Runs |wake| once on the calling loop at the service's next good answer
  // to any request: the network is back, or the service's errors are over.
  // Dropped unrun when the loop has ended by then; bind it weakly, as every
  // answer.
  virtual void WaitForServiceAnswer(base::OnceClosure wake) = 0;
};

// Declares the runtime's operations as overrides, and with the areas' lists
// every DataLayer operation: a class that implements the whole layer (the
// program's, the tests' fake) declares them with DATA_LAYER_OVERRIDES.
#define DATA_LAYER_RUNTIME_OVERRIDES                                        \
  bool Start(const FilePath& data_folder) override;                         \
  void Stop() override;                                                     \
  void AddObserver(Brindle::DataEventObserver* observer) override;          \
  void RemoveObserver(Brindle::DataEventObserver* observer) override;       \
  void AddObserver(Brindle::OperationResultObserver* observer) override;    \
  void RemoveObserver(Brindle::OperationResultObserver* observer) override; \
  bool NetworkDown() override;                                              \
  Brindle::WaitReason ServiceTrouble() override;                            \
  void WaitForServiceAnswer(base::OnceClosure wake) override;

#define DATA_LAYER_OVERRIDES   \
  DATA_LAYER_RUNTIME_OVERRIDES \
  ACCOUNT_DATA_OVERRIDES       \
  LIBRARY_DATA_OVERRIDES       \
  TRANSFER_DATA_OVERRIDES      \
  SETTINGS_DATA_OVERRIDES

#endif  // BRINDLE_DATA_DATA_LAYER_H_
