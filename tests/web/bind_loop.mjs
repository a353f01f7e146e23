// Tries to take PORT of 127.0.0.1 again and again, as a program that knows
// only the port would, until SIGTERM; then prints how often it tried and
// how often it got the port, as JSON. Usage: node bind_loop.mjs PORT
import net from 'node:net';

const port = Number(process.argv[2]);
let attempts = 0, bound = 0, stopping = false;

function attempt() {
  if (stopping) {
    process.stdout.write(JSON.stringify({ attempts, bound }) + '\n');
    process.exit(0);
  }
  attempts++;
  const server = net.createServer();
  server.once('error', () => setImmediate(attempt));
  server.listen({ port, host: '127.0.0.1', exclusive: true }, () => {
    bound++;
    server.close(() => setImmediate(attempt));
  });
}

process.on('SIGTERM', () => { stopping = true; });
attempt();
