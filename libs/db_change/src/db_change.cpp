// Component db_change.
