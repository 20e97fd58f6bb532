// The administrator password's stored forms: a salted one-way hash (argon2id, in the
// self-describing text form that names its own salt and costs) or, in files older than the
// hash, the plain password. Any thread may call these; they keep no state.
#pragma once

#include <string>

// True when `stored` is a hash made by HashPassword rather than a plain password.
bool IsPasswordHash(const std::string& stored);

// A salted hash of `password`, a fresh salt each time. Throws std::runtime_error when the
// hashing library cannot start or runs out of memory.
std::string HashPassword(const std::string& password);

// True when `entry` is the password that `hash` (IsPasswordHash) was made from.
bool HashMatches(const std::string& hash, const std::string& entry);

// Byte-for-byte equality in a time that depends neither on where the texts differ nor on
// the length of either.
bool SameTextInConstantTime(const std::string& a, const std::string& b);
