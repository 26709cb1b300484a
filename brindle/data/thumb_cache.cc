#include "brindle/data/thumb_cache.h"

ThumbCache::ThumbCache() {}
ThumbCache::~ThumbCache() {}

bool ThumbCache::Init() { return true; }
void ThumbCache::Shutdown() {}

void ThumbCache::Configure(int32 limit, int32 slack) {}
void ThumbCache::Clear() {}
bool ThumbCache::RemoveAlbumThumbnail(const UniqueID& album) { return false; }

void ThumbCache::DidGetPhotoThumbnail(const UniqueID& album, const UniqueID& photo,
                                      const scoped_refptr<base::RefCountedString>& bytes) {}
void ThumbCache::DidGetPhotoRawImage(const UniqueID& album, const UniqueID& photo,
                                     const scoped_refptr<base::RefCountedString>& bytes) {}
