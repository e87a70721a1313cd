// Simulated devices live in this folder.
