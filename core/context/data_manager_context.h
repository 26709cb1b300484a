#ifndef CORE_CONTEXT_DATA_MANAGER_CONTEXT_H_
#define CORE_CONTEXT_DATA_MANAGER_CONTEXT_H_

#include <string>

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/lock.h"

class BrindleThread;
namespace Brindle {
class DataLayerParts;
}

// The root of the data layer: its Worker and DB threads, the data folder, the
// signed-in user's folders and the provider settings of
// "data/ProviderConfig.json" beside the executable.
//
// Initialize and Shutdown run on the UI thread, OnLogin on the Worker thread
// in between; the folders and settings are read from any thread afterwards.
//
// The data layer's owner (core/context/data_layer_owner.h) holds it: each
// start begins the owner's user session, the log-in opens its cache, each
// stop ends it. One made without an owner only reads settings.
class DataManagerContext {
 public:
  explicit DataManagerContext(Brindle::DataLayerParts* owner = nullptr);
  ~DataManagerContext();

  // The owner's context; null without an owner.
  static DataManagerContext* GetInstance();

  // Starts the data layer on |data_folder| (created when missing). False,
  // with nothing started, only when the folder cannot be created.
  static bool Initialize(const FilePath& data_folder);
  // Switches to the signed-in user (decimal id): user and cache folders,
  // the DB thread, the import and export task lists.
  static void OnLogin(const std::wstring& user_id);
  // Stops the data layer: managers finalised, threads stopped, network shut
  // down, per-user managers deleted.
  static void Shutdown();

  // The user's folder (data folder/<user id>) and its cache folder ("data"
  // inside it); empty, with a check reported, before the first log-in.
  static FilePath GetCurUserFolder();
  static FilePath GetCacheFolder();
  // A folder outside the data folder (on another disk, as a rule) where the
  // photo cache keeps the writes it could not store when it closed; empty
  // while none is set. Any thread.
  static FilePath GetSpareFolder();
  static void SetSpareFolder(const FilePath& folder);

  // Whether the data layer's threads run (between a start and a stop). UI
  // thread.
  bool running() const { return m_workThread != nullptr; }

  FilePath data_folder() const;
  std::string user_id() const;
  const std::string& server_path() const { return m_serverPath; }
  int32 display_size() const { return m_displaySize; }
  int32 thumbnail_max() const { return m_thumbnailMax; }
  int32 thumbnail_min() const { return m_thumbnailMin; }
  int32 jpeg_quality() const { return m_jpegQuality; }
  // The transfer encryption's initialisation vector ("transfer_iv"; empty
  // means the built-in one) and the CA bundle the HTTPS requests trust
  // ("ca_bundle"; empty means the system's).
  const std::string& transfer_iv() const { return m_transferIV; }
  const std::string& ca_bundle() const { return m_caBundle; }
  // The publisher's Ed25519 key that update packages are checked against
  // ("update_public_key", Base64; empty when the file has none, and then no
  // update is downloaded).
  const std::string& update_public_key() const { return m_updatePublicKey; }

  // The default service root without scheme.
  static std::string DefaultServerPath();
  // Reads |path| as a provider configuration; exposed for tests. Only a
  // regular file is read; a copy size outside 1..4096 or a JPEG quality
  // outside 1..100 keeps its default.
  void LoadProviderConfigFrom(const FilePath& path);

 private:
  bool Start(const FilePath& data_folder);
  void LoadProviderConfig();
  void StopThreads();

  Brindle::DataLayerParts* const m_owner;
  BrindleThread* m_workThread;
  BrindleThread* m_dbThread;
  mutable base::Lock m_folderLock;  // guards the folders and m_userId
  FilePath m_dataFolder;
  FilePath m_curUserFolder;
  FilePath m_cacheFloder;
  FilePath m_spareFolder;
  std::string m_serverPath;
  std::string m_userId;
  int32 m_displaySize;
  int32 m_thumbnailMax;
  int32 m_thumbnailMin;
  int32 m_jpegQuality;
  std::string m_transferIV;
  std::string m_caBundle;
  std::string m_updatePublicKey;

  DISALLOW_COPY_AND_ASSIGN(DataManagerContext);
};

#endif  // CORE_CONTEXT_DATA_MANAGER_CONTEXT_H_
