// The program of a layer's link check: the layer's library is linked whole, so the link fails
// when the layer needs a definition that only a layer above it holds.
int main() { return 0; }
