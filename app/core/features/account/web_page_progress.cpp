/*
 * Creeps by 0.01 below 0.5, by 0.002 up to 0.6, then by 0.001, stopping past 0.7.
 */
#include "core/features/account/web_page_progress.h"

namespace kestrow {

bool WebPageProgress::step() {
  if (_value > 0.7) return false;
  if (_value < 0.5) {
    _value += 0.01;
  } else if (_value <= 0.6) {
    _value += 0.002;
  } else {
    _value += 0.001;
  }
  return _value <= 0.7;
}

}  // namespace kestrow
