#ifndef CORE_UPLOADDATA_H_
#define CORE_UPLOADDATA_H_

#include "base/basictypes.h"
#include "base/file_path.h"
#include "base/ref_counted.h"

// The record an import job carries across threads. A step that changes it
// works on a copy and swaps the job's reference.
//
// These are the members the thumbnail and display-copy production works on.
class UploadData : public base::RefCountedThreadSafe<UploadData> {
 public:
  UploadData() : m_imageType(0) {}

  scoped_refptr<base::RefCountedString> m_thumbnail;  // thumbnail bytes
  scoped_refptr<base::RefCountedString> m_display;    // display copy bytes
  scoped_refptr<base::RefCountedString> m_original;   // the whole file's bytes
  FilePath m_filePath;                                // the local file
  int32 m_imageType;  // ImageType found when the copies were last made; 0 until then

 private:
  friend class base::RefCountedThreadSafe<UploadData>;
  ~UploadData() = default;

  DISALLOW_COPY_AND_ASSIGN(UploadData);
};

#endif  // CORE_UPLOADDATA_H_
