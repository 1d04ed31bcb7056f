// Entry point of the citymissions program.
int main() { return 0; }
