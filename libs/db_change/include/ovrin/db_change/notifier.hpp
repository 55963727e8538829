#pragma once

namespace ovrin::db_change {

// Placeholder until the change notifier lands.
class ChangeNotifier {};

} // namespace ovrin::db_change
