#ifndef CORE_RUNTIME_GUID_H_
#define CORE_RUNTIME_GUID_H_

// Fills the 16 bytes at |guid| with a new random GUID (version 4 layout in
// the in-memory byte order of a Windows GUID). The bytes are never all zero
// nor all 0xFF. Returns false, leaving |guid| unchanged, when the system's
// random generator fails or |guid| is null.
bool CreateGuid(unsigned char* guid);

#endif  // CORE_RUNTIME_GUID_H_
