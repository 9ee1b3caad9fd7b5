/*
 * Keeps each list of held input free of duplicates and ordered by the latest press.
 */
#include "input/held_input.hpp"

#include <algorithm>

namespace corvane::input {
namespace {

template <class Entry>
void note(std::vector<Entry>& held, const Entry& entry, bool down) {
  // With A, B held, pressing A again gives B, A.
  std::erase(held, entry);
  if (down) held.push_back(entry);
}

}  // namespace

void HeldInput::note_key(const platform::Key& key, bool down) { note(keys, key, down); }

void HeldInput::note_button(std::uint8_t button, bool down) { note(buttons, button, down); }

}  // namespace corvane::input
