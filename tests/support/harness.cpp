// Test harness: shared helpers for stepping the engine in tests.
