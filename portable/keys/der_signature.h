#pragma once
#include "keys/crypto_sizes.h"

#include <cstddef>

// An ECDSA P-256 signature travels as DER, SEQUENCE { INTEGER r, INTEGER s };
// Windows' CNG takes and gives it as 64 bytes, r then s, each 32 bytes
// big-endian.
constexpr size_t kSignatureSize = 2 * kP256ScalarSize;
// 2 bytes of sequence head, then per integer 2 bytes of head, a sign byte
// and the scalar.
constexpr size_t kMaxDerSignatureSize = 2 + 2 * (2 + 1 + kP256ScalarSize);

// True when der[0, length) is a strict DER signature (see the .cpp), with
// r and s written into `rs`. `rs` may be changed on failure.
bool DecodeDerSignature(const unsigned char* der, size_t length, unsigned char rs[kSignatureSize]);

// Writes `rs` as DER into `der`; returns its length. The inverse of
// DecodeDerSignature for every r and s that are not zero.
size_t EncodeDerSignature(const unsigned char rs[kSignatureSize], unsigned char der[kMaxDerSignatureSize]);

// The record's remoteLatestLauncherSignature value: strict base64 of a strict
// DER signature. True with `rs` filled when it is one.
bool DecodeSignatureText(const char* text, size_t length, unsigned char rs[kSignatureSize]);
