#include "cron.h"

#include <array>
#include <charconv>
#include <sstream>
#include <vector>

namespace companion {
namespace {

struct Field {
  const char* name;
  int low;
  int high;
  std::array<const char*, 12> names;  // names[i] stands for low + i; empty when none
};

constexpr std::array<Field, 5> kFields = {{
    {"minuto", 0, 59, {}},
    {"hora", 0, 23, {}},
    {"día del mes", 1, 31, {}},
    {"mes", 1, 12, {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}},
    {"día de la semana", 0, 7, {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}},
}};

std::optional<int> value_of(std::string_view text, const Field& field) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc() && end == text.data() + text.size() && !text.empty()) {
    if (value >= field.low && value <= field.high) return value;
    return std::nullopt;
  }
  if (text.size() != 3) return std::nullopt;
  for (size_t i = 0; i < field.names.size() && field.names[i]; ++i) {
    bool same = true;
    for (size_t k = 0; k < 3; ++k) same = same && (static_cast<char>(text[k] | 0x20) == field.names[i][k]);
    if (same) return field.low + static_cast<int>(i);
  }
  return std::nullopt;
}

bool item_is_valid(std::string_view item, const Field& field) {
  std::string_view base = item;
  if (const auto slash = item.find('/'); slash != std::string_view::npos) {
    base = item.substr(0, slash);
    const auto step_text = item.substr(slash + 1);
    int step = 0;
    const auto [end, error] = std::from_chars(step_text.data(), step_text.data() + step_text.size(), step);
    if (step_text.empty() || error != std::errc() || end != step_text.data() + step_text.size() || step < 1 ||
        step > field.high) {
      return false;
    }
  }
  if (base == "*") return true;
  if (const auto dash = base.find('-'); dash != std::string_view::npos) {
    const auto from = value_of(base.substr(0, dash), field);
    const auto to = value_of(base.substr(dash + 1), field);
    return from && to && *from <= *to;
  }
  return value_of(base, field).has_value();
}

bool field_is_valid(std::string_view text, const Field& field) {
  size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const auto item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (item.empty() || !item_is_valid(item, field)) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

}  // namespace

std::optional<std::string> cron_problem(std::string_view expression) {
  std::vector<std::string> parts;
  std::istringstream words{std::string(expression)};
  for (std::string word; words >> word;) parts.push_back(word);
  if (parts.size() != kFields.size()) {
    return "La expresión cron debe tener cinco campos (minuto hora día-del-mes mes día-de-la-semana), "
           "por ejemplo \"0 9 * * *\".";
  }
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& field = kFields[i];
    if (!field_is_valid(parts[i], field)) {
      return "Campo " + std::string(field.name) + " no válido en la expresión cron: \"" + parts[i] + "\" (admite " +
             std::to_string(field.low) + "-" + std::to_string(field.high) + ", listas, rangos y pasos).";
    }
  }
  return std::nullopt;
}

}  // namespace companion
