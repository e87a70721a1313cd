namespace plat {
char SystemDecimalSeparator() { return '.'; }
}  // namespace plat
