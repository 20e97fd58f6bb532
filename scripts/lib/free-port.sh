# Sourced by the scripts that start servers of their own: free_port prints a TCP port
# that nothing on 127.0.0.1 listens on at the moment.
free_port() {
  local port
  while :; do
    port=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || break
  done
  echo "$port"
}
