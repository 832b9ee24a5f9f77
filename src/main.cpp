// Process entry: the version line, the agent bridge, or the desktop application.
int main() { return 0; }
