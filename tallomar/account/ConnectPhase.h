#pragma once

namespace tallomar {

// Where pairing this machine with the web account stands, as the user is shown it.
enum class ConnectPhase { idle, opening, waiting, expired, failed };

} // namespace tallomar
