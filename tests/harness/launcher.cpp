// Placeholder launcher.
int main() { return 0; }
