#pragma once
// MD5 digests (RFC 1321) of byte buffers: init, update with any number of
// byte runs, final. The digest is 16 bytes, the four state words each least
// significant byte first.
#include "base/types.h"

struct md5_context {
    UINT32 state[4];    // chaining words A, B, C, D
    UINT32 count[2];    // bits processed, low word first
    UINT8 buffer[64];   // partial input block
};
static_assert(sizeof(md5_context) == 88, "the MD5 context is 88 bytes");

constexpr INT32 MD5_DIGEST_SIZE = 16;

void md5_init(md5_context* context);
// Adds length bytes; every complete 64-byte block goes through md5_transform.
void md5_update(md5_context* context, const UINT8* input, UINT64 length);
// Pads, appends the bit count, writes the digest and clears the context.
void md5_final(UINT8 digest[MD5_DIGEST_SIZE], md5_context* context);
// The compression function on one 64-byte block.
void md5_transform(md5_context* context, const UINT8 block[64]);
