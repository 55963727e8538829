// Component db_app.
