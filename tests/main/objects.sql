-- Objects of every kind the connection window lists, for tests that create their own database
-- from this file (run it as the test role on a fresh database).

CREATE SCHEMA s1;
CREATE SCHEMA s2;
CREATE SCHEMA "Mixed Case";

-- Types: enum, composite and range.
CREATE TYPE s1.en AS ENUM ('a', 'b');
CREATE TYPE "Mixed Case".mc AS (x int);
CREATE TYPE s1.rg AS RANGE (subtype = float8);

-- A table with a key, a unique constraint, an index, a check constraint and a comment.
CREATE TABLE s1.t1 (a int PRIMARY KEY, b text UNIQUE, c int CONSTRAINT ck CHECK (c > 0));
CREATE INDEX t1_c ON s1.t1 (c);
COMMENT ON TABLE s1.t1 IS 'first table';

-- A partitioned table with one partition.
CREATE TABLE s1.pt (a int) PARTITION BY RANGE (a);
CREATE TABLE s1.pt1 PARTITION OF s1.pt FOR VALUES FROM (0) TO (10);

-- A table named like a built-in type.
CREATE TABLE s2.point (a int);

-- Triggers of every timing; the names of the table and the function hold other timings and
-- events than their trigger has.
CREATE TABLE s1.insert_log (a int);
CREATE FUNCTION s1.before_audit() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN NULL; END$$;
CREATE TRIGGER trg1 AFTER UPDATE ON s1.insert_log FOR EACH ROW EXECUTE FUNCTION s1.before_audit();
CREATE TRIGGER trg2 BEFORE INSERT OR DELETE ON s1.insert_log FOR EACH ROW EXECUTE FUNCTION s1.before_audit();
CREATE TRIGGER trg3 AFTER TRUNCATE ON s1.insert_log FOR EACH STATEMENT EXECUTE FUNCTION s1.before_audit();
CREATE VIEW s1.v1 AS SELECT a FROM s1.t1;
CREATE TRIGGER trg4 INSTEAD OF INSERT ON s1.v1 FOR EACH ROW EXECUTE FUNCTION s1.before_audit();

-- A rule, a policy, a materialized view and sequences.
CREATE RULE r1 AS ON INSERT TO s1.insert_log DO ALSO NOTHING;
CREATE POLICY p1 ON s1.t1 USING (true);
CREATE MATERIALIZED VIEW s1.mv AS SELECT 1 AS x;
CREATE SEQUENCE s1.sq;
CREATE SEQUENCE s2.sq2 INCREMENT 5 CACHE 3;

-- Overloaded functions with OUT, VARIADIC and RETURNS TABLE arguments and arguments of user
-- types; a procedure and an aggregate.
CREATE FUNCTION s1.f(integer, OUT text) LANGUAGE sql AS $$SELECT 'x'$$;
CREATE FUNCTION s1.f(s1.en, "Mixed Case".mc) RETURNS int LANGUAGE sql AS $$SELECT 1$$;
CREATE FUNCTION s1.fv(VARIADIC int[]) RETURNS int LANGUAGE sql AS $$SELECT 1$$;
CREATE FUNCTION s1.ft(a int) RETURNS TABLE (x text) LANGUAGE sql AS $$SELECT 'x'$$;
CREATE PROCEDURE s1.pr(int) LANGUAGE sql AS $$SELECT 1$$;
CREATE AGGREGATE s1.agg(int) (sfunc = int4pl, stype = int);

-- A role without login. Roles belong to the whole server and tests run side by side, so it is
-- made once and shared: a second creation, also a concurrent one, is no error.
DO $$
BEGIN
    CREATE ROLE kxt_nologin NOLOGIN;
EXCEPTION
    WHEN duplicate_object OR unique_violation THEN NULL;
END
$$;
