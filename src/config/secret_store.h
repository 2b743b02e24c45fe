/*
 * Saves, reads and deletes one credential per account name, answering with JSON or an error.
 */
#pragma once
#include <string>

#include "common/result.h"

namespace kelt {

Result save_secure_credential(const std::string& account, const std::string& credential);
Result get_secure_credential(const std::string& account);
Result delete_secure_credential(const std::string& account);

}  // namespace kelt
