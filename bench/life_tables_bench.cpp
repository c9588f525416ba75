// The cost of one solve of each life-table capability on its first documented template, and of
// the two that walk the whole table on the longest table the package allows (130 ages).
#include "solve_bench.hpp"

namespace {

// The list travels as quoted text, not as a JSON array, so the solve also pays for reading it.
BENCHMARK_CAPTURE(BM_Solve, life_table_functions,
                  R"({"key":"act_life_table_functions","inputs":{"lx":"[1000, 950, 880, 780]"}})");
// The first entry belongs to age x0 = 60, so l61 = 950 and l63 = 780, and the survival probability
// is 780 / 950 = 0.82105.
BENCHMARK_CAPTURE(
    BM_Solve, survival_probability,
    R"({"key":"act_survival_probability","inputs":{"lx":"[1000, 950, 880, 780]","x0":"60","x":"61","t":"2"}})");
// Death between ages 62 and 64 needs l64, hence the fifth entry: (880 - 650) / 1000 = 0.23.
BENCHMARK_CAPTURE(
    BM_Solve, deferred_death_probability,
    R"({"key":"act_deferred_death_probability","inputs":{"lx":"[1000, 950, 880, 780, 650]","x0":"60","x":"60","u":"2","t":"2"}})");
// The closing 0 ends the table at age 99, so the curtate expectation at 95 is (900 + 700 + 400) /
// 1000 = 2.0.
BENCHMARK_CAPTURE(BM_Solve, life_expectancy,
                  R"({"key":"act_life_expectancy","inputs":{"lx":"[1000, 900, 700, 400, 0]","x0":"95","x":"95"}})");
// The same table cut after two years: (900 + 700) / 1000 = 1.6.
BENCHMARK_CAPTURE(
    BM_Solve, temporary_expectation,
    R"({"key":"act_temporary_expectation","inputs":{"lx":"[1000, 900, 700, 400, 0]","x0":"95","x":"95","n":"2"}})");
// Age 44 is the last one listed, just enough for n = 4: 0.973 / 1.05^4 = 0.80049.
BENCHMARK_CAPTURE(
    BM_Solve, pure_endowment,
    R"({"key":"act_pure_endowment","inputs":{"lx":"[100000, 99500, 98900, 98200, 97300]","x0":"40","x":"40","n":"4","i":0.05}})");
// Here x equals x0, so sums from age x onwards take in every entry of the table.
BENCHMARK_CAPTURE(
    BM_Solve, commutation_functions,
    R"({"key":"act_commutation_functions","inputs":{"lx":"[1000, 900, 700, 400, 0]","x0":"95","x":"95","i":0.05}})");
// The entries fall by one from 1000 to 872, which makes 129, and the final 0 is the 130th. Adding
// another age would exceed the limit.
BENCHMARK_CAPTURE(
    BM_Solve, life_table_functions_130_ages,
    R"({"key":"act_life_table_functions","inputs":{"lx":"[1000, 999, 998, 997, 996, 995, 994, 993, 992, 991, 990, 989, 988, 987, 986, 985, 984, 983, 982, 981, 980, 979, 978, 977, 976, 975, 974, 973, 972, 971, 970, 969, 968, 967, 966, 965, 964, 963, 962, 961, 960, 959, 958, 957, 956, 955, 954, 953, 952, 951, 950, 949, 948, 947, 946, 945, 944, 943, 942, 941, 940, 939, 938, 937, 936, 935, 934, 933, 932, 931, 930, 929, 928, 927, 926, 925, 924, 923, 922, 921, 920, 919, 918, 917, 916, 915, 914, 913, 912, 911, 910, 909, 908, 907, 906, 905, 904, 903, 902, 901, 900, 899, 898, 897, 896, 895, 894, 893, 892, 891, 890, 889, 888, 887, 886, 885, 884, 883, 882, 881, 880, 879, 878, 877, 876, 875, 874, 873, 872, 0]"}})");
// The same 130 entries, with x at the first age so that nothing is skipped; the rate adds
// discounting to the work on each age.
BENCHMARK_CAPTURE(
    BM_Solve, commutation_functions_130_ages,
    R"({"key":"act_commutation_functions","inputs":{"lx":"[1000, 999, 998, 997, 996, 995, 994, 993, 992, 991, 990, 989, 988, 987, 986, 985, 984, 983, 982, 981, 980, 979, 978, 977, 976, 975, 974, 973, 972, 971, 970, 969, 968, 967, 966, 965, 964, 963, 962, 961, 960, 959, 958, 957, 956, 955, 954, 953, 952, 951, 950, 949, 948, 947, 946, 945, 944, 943, 942, 941, 940, 939, 938, 937, 936, 935, 934, 933, 932, 931, 930, 929, 928, 927, 926, 925, 924, 923, 922, 921, 920, 919, 918, 917, 916, 915, 914, 913, 912, 911, 910, 909, 908, 907, 906, 905, 904, 903, 902, 901, 900, 899, 898, 897, 896, 895, 894, 893, 892, 891, 890, 889, 888, 887, 886, 885, 884, 883, 882, 881, 880, 879, 878, 877, 876, 875, 874, 873, 872, 0]","x0":"0","x":"0","i":0.05}})");

} // namespace
