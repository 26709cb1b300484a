#ifndef CORE_IMAGE_RAW_DECODE_H_
#define CORE_IMAGE_RAW_DECODE_H_

// The camera RAW decoder: eight functions over an opaque handle. Each handle
// is independent, so several threads may decode at once, each with its own.
//
// The data handed to RawDecodeHead or RawDecode must stay alive and unchanged
// until CloseRawDecode: the decoder reads from it lazily (the embedded
// preview, for instance).
//
// The decoder never rotates: pixels come out in the sensor's row order and
// the orientation is reported by GetRawInfo.

// Size of the information block that GetRawInfo fills.
const int kRawInfoSize = 100;
// The format GetRawDecPara reports once the pixels are ready as 32-bit
// values (0xAARRGGBB in the machine's byte order).
const int kRawFormatArgb32 = 3;
// Largest image (in pixels) that the decoder accepts: 2^29 - 1.
const long long kRawMaxPixels = 536870911LL;
// Most memory one decode may take: the unpacked raw data beside the working
// image, or the working image beside the output. A picture wanted whole
// that would take more comes at half size; one that takes more even at
// half size is refused.
const long long kRawMaxDecodeBytes = 200LL * 1024 * 1024;

// Creates a decoder handle; *handle is never null afterwards.
void InitRawDecode(void** handle);
// Parses the file's header from memory. 0 means success; a header whose raw
// data cannot be in the file (it starts outside it, the bytes are too few
// for the pixels, or a DNG's strip or a tile runs past the file's end, by a
// byte or more) fails, as does a picture above the pixel limits whose data
// cannot be one (a lossless JPEG's markers are not where they belong).
int RawDecodeHead(void* handle, const unsigned char* data, int size);
// Decodes the whole image from memory. 0 means success. Afterwards the
// handle keeps the header's values and the decoded pixels only.
//
// A file whose data the decoder cannot read whole fails: data that cannot
// be a lossless JPEG where one belongs (looked at before anything is
// unpacked, and before a picture is refused as too large to decode), a data
// error on the way, or a decoder that gave up before it read what the
// picture takes (it would leave the rest of the picture as its memory
// held).
int RawDecode(void* handle, const unsigned char* data, int size);
// The smallest size the next RawDecode must still give (0 x 0, the default:
// the whole picture); a picture at least twice that is decoded at half size,
// and so is one whose whole decode would take over kRawMaxDecodeBytes.
void SetRawDecodeNeed(void* handle, int width, int height);
// The image's width and height; |format| is 3 when decoded pixels are ready
// (0 otherwise); |other| is always 0. Any pointer may be null.
void GetRawDecPara(void* handle, int* width, int* height, int* format, int* other);
// Fills |size| bytes of |buffer|: zeros, except the first 32-bit number,
// whose low 3 bits carry the orientation code (index into 1, 2, 3, 4, 5, 8,
// 6, 7 for the EXIF orientation), and the width and height as the second and
// third 32-bit numbers.
void GetRawInfo(void* handle, void* buffer, int size);
// The embedded JPEG preview, or null and 0 when there is none. The bytes
// belong to the handle and live until CloseRawDecode.
void GetThumbnail(void* handle, unsigned char*& data, int& size);
// Writes the decoded image: height rows of width 32-bit ARGB pixels, rowStride
// bytes apart. Nothing is written before a successful RawDecode or when the
// stride is shorter than a row.
void GetRawOutput(void* handle, void* pixels, int rowStride);
// The same for |rows| rows from |first_row| on; nothing for rows outside
// the image.
void GetRawOutputRows(void* handle, int first_row, int rows, void* pixels, int rowStride);
// Whether RawDecode would refuse the picture for the memory its decode
// takes even at half size; only the header (and a lossless JPEG's markers:
// data that cannot be a picture is not too large, but damaged) is read.
bool RawDecodeTooLarge(const unsigned char* data, int size);
// Whether a failure of RawDecodeHead or RawDecode |rc| was the file's data:
// raw data that cannot be in the file, or that the decoder could not read
// whole (cut off, or not what the header says). Other failures are a file
// the decoder does not read, or one too large to decode.
bool RawDecodeFailedOnData(int rc);
// Whether the file's header reads but names raw data that cannot be in the
// file (see RawDecodeHead); only the header is read.
bool RawHeaderFailsOnData(const unsigned char* data, int size);
// Whether RawDecode may read a lossless-JPEG DNG's raw data with the
// program's own reader where its layout is one that reader takes (true, the
// default: several times faster), or leaves every file to LibRaw's. Both
// fill the same raw data.
void SetRawOwnLosslessReader(void* handle, bool use);
// Whether RawDecode may do passes of LibRaw's its own, faster way where the
// picture is one they take (true, the default: the unpacking of a DNG's
// mosaic stored flat, the copy of a mosaic's raw data into the working
// image, the scaling and conversion of its colours, and the copy into the
// 8-bit output), or leaves them all to LibRaw. Both give the same pixels.
void SetRawOwnPasses(void* handle, bool use);
// Whether the last RawDecode read its raw data with the own reader.
bool RawDecodeUsedOwnReader(void* handle);
// Releases the handle (null is ignored).
void CloseRawDecode(void* handle);

#endif  // CORE_IMAGE_RAW_DECODE_H_
