/*
 * Wraps libsodium for the administrator password. It makes and checks argon2id text hashes at the
 * interactive cost limits, uses a prefix test to tell such a hash from a plain stored password,
 * and compares plain texts through equal-length digests. Each function that calls libsodium first
 * runs sodium_init, which may be called any number of times.
 */
#include "host/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void EnsureSodium() {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");
}

}  // namespace

bool IsPasswordHash(const std::string& stored) {
  // With rfind at position 0, only a match at the very start counts, so the prefix inside a plain
  // password is not taken for a hash.
  return stored.rfind(crypto_pwhash_argon2id_STRPREFIX, 0) == 0;
}

std::string HashPassword(const std::string& password) {
  EnsureSodium();
  // crypto_pwhash_STRBYTES holds the whole text form with its terminating zero, so returning the
  // array builds the string up to that zero.
  char hash[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(hash, password.data(), password.size(),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0) {
    throw std::runtime_error("Out of memory while hashing the password");
  }
  return hash;
}

bool HashMatches(const std::string& hash, const std::string& entry) {
  EnsureSodium();
  // Salt and costs are read back from the hash text itself, and a malformed hash simply fails to
  // match.
  return crypto_pwhash_str_verify(hash.c_str(), entry.data(), entry.size()) == 0;
}

// Both texts are reduced to a digest first, so the comparison sees two equal lengths.
bool SameTextInConstantTime(const std::string& a, const std::string& b) {
  EnsureSodium();
  unsigned char digest_a[crypto_generichash_BYTES], digest_b[crypto_generichash_BYTES];
  crypto_generichash(digest_a, sizeof digest_a, reinterpret_cast<const unsigned char*>(a.data()),
                     a.size(), nullptr, 0);
  crypto_generichash(digest_b, sizeof digest_b, reinterpret_cast<const unsigned char*>(b.data()),
                     b.size(), nullptr, 0);
  // Equal texts give equal digests. Texts that differ give different digests, barring a hash
  // collision.
  return sodium_memcmp(digest_a, digest_b, sizeof digest_a) == 0;
}
