// Bad: the folder itself has no row in the stack.
