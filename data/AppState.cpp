/*
 * Holds the single program-wide AppState, created on its first use.
 */
#include "data/AppState.h"

namespace quarnel {

AppState& appState() {
  static AppState state;
  return state;
}

}  // namespace quarnel
