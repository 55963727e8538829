// Component agent_access.
