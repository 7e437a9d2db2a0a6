-- The objects of a table that the index, constraint, trigger, rule and policy windows show.
-- Loaded by psql into a database of its own, with the variables login and grp naming a login
-- role and a group role made for the run.

CREATE SCHEMA s;

CREATE TABLE s.p (
    id integer PRIMARY KEY,
    x integer,
    UNIQUE (id, x)
);

CREATE TABLE s.t (
    id integer PRIMARY KEY,
    a integer,
    b text,
    c text,
    r int4range,
    "EXECUTE" text
);

CREATE TABLE s.q (
    id integer,
    c text
);
ALTER TABLE s.q ENABLE ROW LEVEL SECURITY;

CREATE VIEW s.v AS SELECT id, a FROM s.t;

-- Indexes
CREATE INDEX i1 ON s.t (a DESC NULLS LAST, b COLLATE "C" text_pattern_ops) INCLUDE (c) WHERE a > 0;
COMMENT ON INDEX s.i1 IS 'i1 の説明';
CREATE INDEX i2 ON s.t USING gist (r);
CREATE INDEX i3 ON s.t ((lower(b))) WHERE a > 0;
CREATE UNIQUE INDEX i4 ON s.t (a) NULLS NOT DISTINCT WITH (fillfactor = 70);
ALTER TABLE s.t CLUSTER ON i4;
CREATE INDEX i_hash ON s.t USING hash (a);
CREATE INDEX i_gin ON s.t USING gin (to_tsvector('simple'::regconfig, b));
CREATE INDEX i_brin ON s.t USING brin (id);
CREATE INDEX i_spgist ON s.t USING spgist (b);

-- Constraints
ALTER TABLE s.t ADD CONSTRAINT fk1 FOREIGN KEY (a, id) REFERENCES s.p (id, x)
    MATCH FULL ON DELETE CASCADE DEFERRABLE INITIALLY DEFERRED NOT VALID;
ALTER TABLE s.t ADD CONSTRAINT fk2 FOREIGN KEY (a) REFERENCES s.p (id);
ALTER TABLE s.t ADD CONSTRAINT ck1 CHECK (a < 100) NO INHERIT;
COMMENT ON CONSTRAINT ck1 ON s.t IS 'ck1 の説明';
ALTER TABLE s.t ADD CONSTRAINT uq UNIQUE NULLS NOT DISTINCT (b) INCLUDE (c) DEFERRABLE INITIALLY DEFERRED;
ALTER TABLE s.t ADD CONSTRAINT ex EXCLUDE USING gist (int4range(id, a) WITH &&);

-- Triggers
CREATE FUNCTION s.tf() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    RETURN NEW;
END
$$;

CREATE TRIGGER trg_after_update BEFORE INSERT ON s.t
    FOR EACH ROW WHEN (new."EXECUTE" <> 'EXECUTE')
    EXECUTE FUNCTION s.tf('it''s', 'b,c', '');
CREATE TRIGGER trg2 AFTER INSERT ON s.t
    REFERENCING NEW TABLE AS nt
    FOR EACH STATEMENT EXECUTE FUNCTION s.tf();
ALTER TABLE s.t DISABLE TRIGGER trg2;
CREATE CONSTRAINT TRIGGER trg_const AFTER INSERT OR UPDATE ON s.t
    DEFERRABLE INITIALLY DEFERRED
    FOR EACH ROW EXECUTE FUNCTION s.tf();
CREATE TRIGGER trg_view INSTEAD OF INSERT ON s.v
    FOR EACH ROW EXECUTE FUNCTION s.tf();

-- Rules
CREATE RULE r1 AS ON INSERT TO s.q WHERE new.c = 'TO DO '
    DO ALSO INSERT INTO s.p (id, x) VALUES (new.id, 0);
CREATE RULE r2 AS ON DELETE TO s.q DO INSTEAD NOTHING;
ALTER TABLE s.q DISABLE RULE r2;

-- Policies
CREATE POLICY p1 ON s.q AS RESTRICTIVE FOR SELECT TO :"login", :"grp" USING (id > 0);
COMMENT ON POLICY p1 ON s.q IS 'p1 の説明';
CREATE POLICY p2 ON s.q FOR ALL TO PUBLIC USING (true) WITH CHECK (c IS NOT NULL);

-- A hostile name on each kind, on a table with a mixed-case name.
CREATE TABLE s."Mixed Case" (
    id integer PRIMARY KEY,
    v text
);
ALTER TABLE s."Mixed Case" ENABLE ROW LEVEL SECURITY;
CREATE INDEX "x.""a"";drop/**/y;--" ON s."Mixed Case" (v);
CREATE TRIGGER "x.""a"";drop/**/y;--" AFTER UPDATE ON s."Mixed Case"
    FOR EACH ROW EXECUTE FUNCTION s.tf();
CREATE RULE "x.""a"";drop/**/y;--" AS ON UPDATE TO s."Mixed Case" DO ALSO NOTHING;
CREATE POLICY "x.""a"";drop/**/y;--" ON s."Mixed Case" USING (v <> 'x');
