import type { RequestCountRow } from './admin_api';

export interface DayCount {
  day: string;
  requests: number;
}

export interface EndpointCount {
  endpoint: string;
  requests: number;
  clientErrors: number;
  serverErrors: number;
}

/** Requests per day, oldest first. */
export function requestsPerDay(rows: RequestCountRow[]): DayCount[] {
  const days = new Map<string, number>();
  for (const row of rows) days.set(row.day, (days.get(row.day) ?? 0) + row.requests);
  return [...days].map(([day, requests]) => ({ day, requests })).sort((a, b) => a.day.localeCompare(b.day));
}

/** Counts per endpoint over the whole period, busiest first. */
export function countsPerEndpoint(rows: RequestCountRow[]): EndpointCount[] {
  const endpoints = new Map<string, EndpointCount>();
  for (const row of rows) {
    const sum = endpoints.get(row.endpoint) ?? { endpoint: row.endpoint, requests: 0, clientErrors: 0, serverErrors: 0 };
    sum.requests += row.requests;
    sum.clientErrors += row.clientErrors;
    sum.serverErrors += row.serverErrors;
    endpoints.set(row.endpoint, sum);
  }
  return [...endpoints.values()].sort((a, b) => b.requests - a.requests || a.endpoint.localeCompare(b.endpoint));
}
